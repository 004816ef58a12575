// PulseAudio output through the blocking "simple" API; PipeWire desktops serve
// it too. The latency measured after each write turns frames handed over into
// frames heard; between measurements the heard count advances with the clock.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <mutex>

#include "platform/audio/audio_sink.h"
#include "platform/audio/heard_frame_counter.h"

namespace lyravox {
namespace {

class PulseSink : public AudioSink {
 public:
  ~PulseSink() override { Close(); }
  std::string Kind() const override { return "pulse"; }

  bool Open(const PcmFormat& format) override {
    if (pa_ && format == format_) return true;
    Close();
    if (!format.IsValid() || (format.bits != 16 && format.bits != 32)) return false;
    pa_sample_spec spec;
    spec.format = format.bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_S32LE;
    spec.rate = static_cast<uint32_t>(format.rate);
    spec.channels = static_cast<uint8_t>(format.channels);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(150000, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec));
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* pa = pa_simple_new(nullptr, "LyraVox", PA_STREAM_PLAYBACK, nullptr, "Music", &spec, nullptr, &attr, &error);
    if (!pa) return false;
    std::lock_guard lock(m_);
    pa_ = pa;
    format_ = format;
    heard_.Start(format.rate, RealClock().NowUs());
    return true;
  }

  void Close() override {
    pa_simple* pa;
    {
      std::lock_guard lock(m_);
      pa = pa_;
      pa_ = nullptr;
    }
    if (pa) pa_simple_free(pa);
  }

  bool Write(const uint8_t* data, int64_t frames) override {
    if (!pa_) return false;
    int error = 0;
    if (pa_simple_write(pa_, data, static_cast<size_t>(frames * format_.BlockAlign()), &error) < 0) {
      Close();
      return false;
    }
    const pa_usec_t latency = pa_simple_get_latency(pa_, &error);
    const int64_t delay = static_cast<int64_t>(latency) * format_.rate / 1000000;
    std::lock_guard lock(m_);
    heard_.Wrote(frames, delay, RealClock().NowUs());
    return true;
  }

  void Flush() override {
    if (!pa_) return;
    int error = 0;
    pa_simple_flush(pa_, &error);
    std::lock_guard lock(m_);
    heard_.Flushed(RealClock().NowUs());
  }

  int64_t HeardFrames() override {
    std::lock_guard lock(m_);
    return heard_.Heard(RealClock().NowUs());
  }

 private:
  std::mutex m_;  // guards the counter that HeardFrames reads
  pa_simple* pa_ = nullptr;
  PcmFormat format_;
  HeardFrameCounter heard_;
};

}  // namespace

std::unique_ptr<AudioSink> CreatePulseSink() { return std::make_unique<PulseSink>(); }

}  // namespace lyravox
