// PulseAudio output through the blocking "simple" API; PipeWire desktops serve
// it too. The latency measured after each write turns frames handed over into
// frames heard; between measurements the heard count advances with the clock.
#include <pulse/error.h>
#include <pulse/simple.h>

#include "platform/audio/device_sink.h"
#include "platform/lazy_library.h"

#define LYRAVOX_PULSE_FUNCTIONS(X) \
  X(pa_simple_flush) X(pa_simple_free) X(pa_simple_get_latency) X(pa_simple_new) X(pa_simple_write) X(pa_usec_to_bytes)

namespace lyravox {
namespace {

// Opened with the first sound: a session that never plays does not load it.
LYRAVOX_LAZY_TABLE(PulseApi, LYRAVOX_PULSE_FUNCTIONS);
LYRAVOX_LAZY_LOADER(PulseApi, LYRAVOX_PULSE_FUNCTIONS, Pulse, LYRAVOX_SONAME_PULSE_SIMPLE, "PulseAudio outputs")

class PulseSink : public DeviceSink<pa_simple*> {
 public:
  ~PulseSink() override { Close(); }
  std::string Kind() const override { return "pulse"; }

 private:
  pa_simple* OpenDevice(const PcmFormat& format) override {
    if (!Pulse()) return nullptr;
    pa_sample_spec spec;
    spec.format = format.bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_S32LE;
    spec.rate = static_cast<uint32_t>(format.rate);
    spec.channels = static_cast<uint8_t>(format.channels);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(Pulse()->pa_usec_to_bytes(150000, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(Pulse()->pa_usec_to_bytes(50000, &spec));  // one chunk of ours
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    return Pulse()->pa_simple_new(nullptr, "LyraVox", PA_STREAM_PLAYBACK, nullptr, "Music", &spec, nullptr, &attr,
                                  &error);
  }

  void CloseDevice(pa_simple* pa) override { Pulse()->pa_simple_free(pa); }

  bool WriteDevice(pa_simple* pa, const uint8_t* data, int64_t frames, int64_t* delay_frames) override {
    int error = 0;
    const auto bytes = static_cast<size_t>(frames * format().BlockAlign());
    if (Pulse()->pa_simple_write(pa, data, bytes, &error) < 0) return false;
    const pa_usec_t latency = Pulse()->pa_simple_get_latency(pa, &error);
    *delay_frames = static_cast<int64_t>(latency) * format().rate / 1000000;
    return true;
  }

  void FlushDevice(pa_simple* pa) override {
    int error = 0;
    Pulse()->pa_simple_flush(pa, &error);
  }
};

}  // namespace

std::unique_ptr<AudioSink> CreatePulseSink() { return std::make_unique<PulseSink>(); }

}  // namespace lyravox
