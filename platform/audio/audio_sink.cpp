/*
 * Builds the sink the program writes to: a setting string, or the LYRAVOX_AUDIO environment
 * variable, names a sink, and anything it does not name gets an automatic sink. At an Open its
 * current sink cannot serve, the automatic sink tries PulseAudio, ALSA and the null sink in turn.
 * It passes its calls on to the chosen sink through an atomic pointer, so calls from other threads
 * see either no sink or one still alive. Every sink it once chose stays in kept_ until the
 * automatic sink is destroyed.
 */
#include "platform/audio/audio_sink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lyravox {
namespace {

// Picks the first device that opens: PulseAudio, ALSA, then the null sink, so
// the program still runs (silently) on a machine without sound.
class AutoSink : public AudioSink {
 public:
  explicit AutoSink(Clock& clock) : clock_(clock) {}
  std::string Kind() const override {
    AudioSink* sink = chosen_.load();
    return sink ? sink->Kind() : "auto";
  }

  bool Open(const PcmFormat& format) override {
    // The sink already chosen is reused when it opens the new format; otherwise the search starts
    // over from the first kind, and the sink that failed stays in kept_.
    if (AudioSink* sink = chosen_.load(); sink && sink->Open(format)) return true;
    // While the search runs, the other calls act as if no sink were there: Write returns false and
    // HeardFrames returns 0.
    chosen_ = nullptr;
    // The unary + turns each captureless lambda into a plain function pointer, so the initializer
    // list has one element type.
    for (auto make : {+[](Clock&) { return CreatePulseSink(); }, +[](Clock&) { return CreateAlsaSink(); },
                      +[](Clock& c) { return CreateNullSink(c); }}) {
      std::unique_ptr<AudioSink> sink = make(clock_);
      if (sink && sink->Open(format)) {
        // Sinks once chosen stay alive: HeardFrames may be reading one from another thread.
        kept_.push_back(std::move(sink));
        chosen_ = kept_.back().get();
        return true;
      }
    }
    return false;
  }
  void Close() override { if (AudioSink* sink = chosen_.load()) sink->Close(); }
  bool Write(const uint8_t* data, int64_t frames, uint64_t since) override {
    AudioSink* sink = chosen_.load();
    return sink && sink->Write(data, frames, since);
  }
  uint64_t Flushes() const override {
    AudioSink* sink = chosen_.load();
    return sink ? sink->Flushes() : 0;
  }
  void Flush() override { if (AudioSink* sink = chosen_.load()) sink->Flush(); }
  int64_t HeardFrames() override {
    AudioSink* sink = chosen_.load();
    return sink ? sink->HeardFrames() : 0;
  }
  bool HoldsDevice() const override {
    AudioSink* sink = chosen_.load();
    return sink && sink->HoldsDevice();
  }
  bool FlushFromAnyThread() const override {
    AudioSink* sink = chosen_.load();
    return sink && sink->FlushFromAnyThread();
  }
  int ChunkMs() const override {
    AudioSink* sink = chosen_.load();
    // Before any sink has opened, the base class's default of 50 ms applies.
    return sink ? sink->ChunkMs() : AudioSink::ChunkMs();
  }
  bool SetGain(int32_t gain_q16) override {
    AudioSink* sink = chosen_.load();
    return sink && sink->SetGain(gain_q16);
  }

 private:
  Clock& clock_;
  std::atomic<AudioSink*> chosen_{nullptr};
  std::vector<std::unique_ptr<AudioSink>> kept_;
};

}  // namespace

std::unique_ptr<AudioSink> CreateAutoSink(Clock& clock) { return std::make_unique<AutoSink>(clock); }

std::unique_ptr<AudioSink> CreateSinkFromSetting(Clock& clock, const std::string& setting) {
  if (setting == "pulse") return CreatePulseSink();
  if (setting == "alsa") return CreateAlsaSink();
  // rfind(prefix, 0) == 0 tests for a prefix, so "alsa:hw:0" opens the ALSA device "hw:0".
  if (setting.rfind("alsa:", 0) == 0) return CreateAlsaSink(setting.substr(5));
  if (setting == "null") return CreateNullSink(clock);
  // A bare "wav:" with no path falls through to the automatic sink, as does any setting not
  // matched above.
  if (setting.rfind("wav:", 0) == 0 && setting.size() > 4) return CreateWavSink(clock, setting.substr(4));
  return CreateAutoSink(clock);
}

std::unique_ptr<AudioSink> CreateSinkFromEnvironment(Clock& clock) {
  const char* value = std::getenv("LYRAVOX_AUDIO");
  // An unset variable selects the automatic sink.
  return CreateSinkFromSetting(clock, value ? value : "");
}

}  // namespace lyravox
