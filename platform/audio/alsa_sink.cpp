// ALSA output for systems without a PulseAudio server. snd_pcm_delay after each
// write gives the frames still queued in the device.
#include <alsa/asoundlib.h>

#include "platform/audio/device_sink.h"
#include "platform/lazy_library.h"

// Every name is handed to X, so the lazy table and loader below are both built from this one list.
#define LYRAVOX_ALSA_FUNCTIONS(X)                                                                              \
  X(snd_pcm_close) X(snd_pcm_delay) X(snd_pcm_drop) X(snd_pcm_open) X(snd_pcm_prepare) X(snd_pcm_recover) \
  X(snd_pcm_set_params) X(snd_pcm_writei)

namespace lyravox {
namespace {

// Opened with the first sound: a session that never plays does not load it.
LYRAVOX_LAZY_TABLE(AlsaApi, LYRAVOX_ALSA_FUNCTIONS);
LYRAVOX_LAZY_LOADER(AlsaApi, LYRAVOX_ALSA_FUNCTIONS, Alsa, LYRAVOX_SONAME_ALSA, "ALSA outputs")

class AlsaSink : public DeviceSink<snd_pcm_t*> {
 public:
  explicit AlsaSink(std::string name) : name_(std::move(name)) {}
  ~AlsaSink() override { Close(); }
  std::string Kind() const override { return "alsa"; }

 private:
  snd_pcm_t* OpenDevice(const PcmFormat& format) override {
    // Null when the ALSA library could not be loaded: the sink fails to open.
    if (!Alsa()) return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (Alsa()->snd_pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    // The output hands the device only 16 or 32 bits, widening or converting other widths first.
    const snd_pcm_format_t f = format.bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S32_LE;
    // Soft resampling allowed (1) and a latency target of 150000 microseconds.
    if (Alsa()->snd_pcm_set_params(pcm, f, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                                   static_cast<unsigned>(format.rate), 1, 150000) < 0) {
      Alsa()->snd_pcm_close(pcm);
      return nullptr;
    }
    return pcm;
  }

  void CloseDevice(snd_pcm_t* pcm) override {
    Alsa()->snd_pcm_drop(pcm);
    Alsa()->snd_pcm_close(pcm);
  }

  bool WriteDevice(snd_pcm_t* pcm, const uint8_t* data, int64_t frames, int64_t* delay_frames) override {
    const int64_t block = format().BlockAlign();
    int64_t left = frames;
    while (left > 0) {
      snd_pcm_sframes_t n = Alsa()->snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(left));
      // After an underrun or suspend, recover prepares the device again; a zero result makes the
      // loop write the same frames again.
      if (n < 0) n = Alsa()->snd_pcm_recover(pcm, static_cast<int>(n), 1);
      if (n < 0) return false;
      // A short write advances by whole frames: n times the bytes per frame.
      data += n * block;
      left -= n;
    }
    snd_pcm_sframes_t delay = 0;
    // A failed delay query reports nothing queued rather than failing the write.
    if (Alsa()->snd_pcm_delay(pcm, &delay) < 0) delay = 0;
    *delay_frames = delay;
    return true;
  }

  void FlushDevice(snd_pcm_t* pcm) override {
    Alsa()->snd_pcm_drop(pcm);
    // drop discards the queued frames and stops the device; prepare readies it so the next write
    // starts playing.
    Alsa()->snd_pcm_prepare(pcm);
  }

  std::string name_;  // the ALSA device name
};

}  // namespace

std::unique_ptr<AudioSink> CreateAlsaSink(const std::string& device) { return std::make_unique<AlsaSink>(device); }

}  // namespace lyravox
