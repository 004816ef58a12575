// ALSA output for systems without a PulseAudio server. snd_pcm_delay after each
// write gives the frames still queued in the device.
#include <alsa/asoundlib.h>

#include "platform/audio/device_sink.h"

namespace lyravox {
namespace {

class AlsaSink : public DeviceSink<snd_pcm_t*> {
 public:
  explicit AlsaSink(std::string name) : name_(std::move(name)) {}
  ~AlsaSink() override { Close(); }
  std::string Kind() const override { return "alsa"; }

 private:
  snd_pcm_t* OpenDevice(const PcmFormat& format) override {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    const snd_pcm_format_t f = format.bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S32_LE;
    if (snd_pcm_set_params(pcm, f, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                           static_cast<unsigned>(format.rate), 1, 150000) < 0) {
      snd_pcm_close(pcm);
      return nullptr;
    }
    return pcm;
  }

  void CloseDevice(snd_pcm_t* pcm) override {
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
  }

  bool WriteDevice(snd_pcm_t* pcm, const uint8_t* data, int64_t frames, int64_t* delay_frames) override {
    const int64_t block = format().BlockAlign();
    int64_t left = frames;
    while (left > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(left));
      if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
      if (n < 0) return false;
      data += n * block;
      left -= n;
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0) delay = 0;
    *delay_frames = delay;
    return true;
  }

  void FlushDevice(snd_pcm_t* pcm) override {
    snd_pcm_drop(pcm);
    snd_pcm_prepare(pcm);
  }

  std::string name_;  // the ALSA device name
};

}  // namespace

std::unique_ptr<AudioSink> CreateAlsaSink(const std::string& device) { return std::make_unique<AlsaSink>(device); }

}  // namespace lyravox
