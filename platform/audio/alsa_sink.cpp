// ALSA output for systems without a PulseAudio server. snd_pcm_delay after each
// write gives the frames still queued in the device.
#include <alsa/asoundlib.h>

#include <mutex>

#include "platform/audio/audio_sink.h"
#include "platform/audio/heard_frame_counter.h"

namespace lyravox {
namespace {

class AlsaSink : public AudioSink {
 public:
  explicit AlsaSink(std::string device) : device_(std::move(device)) {}
  ~AlsaSink() override { Close(); }
  std::string Kind() const override { return "alsa"; }

  bool Open(const PcmFormat& format) override {
    if (pcm_ && format == format_) return true;
    Close();
    if (!format.IsValid() || (format.bits != 16 && format.bits != 32)) return false;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    const snd_pcm_format_t f = format.bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S32_LE;
    if (snd_pcm_set_params(pcm, f, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                           static_cast<unsigned>(format.rate), 1, 150000) < 0) {
      snd_pcm_close(pcm);
      return false;
    }
    std::lock_guard lock(m_);
    pcm_ = pcm;
    format_ = format;
    heard_.Start(format.rate, RealClock().NowUs());
    return true;
  }

  void Close() override {
    snd_pcm_t* pcm;
    {
      std::lock_guard lock(m_);
      pcm = pcm_;
      pcm_ = nullptr;
    }
    if (pcm) {
      snd_pcm_drop(pcm);
      snd_pcm_close(pcm);
    }
  }

  bool Write(const uint8_t* data, int64_t frames) override {
    if (!pcm_) return false;
    const int64_t block = format_.BlockAlign();
    int64_t left = frames;
    while (left > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(left));
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n < 0) {
        Close();
        return false;
      }
      data += n * block;
      left -= n;
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
    std::lock_guard lock(m_);
    heard_.Wrote(frames, delay, RealClock().NowUs());
    return true;
  }

  void Flush() override {
    if (!pcm_) return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    std::lock_guard lock(m_);
    heard_.Flushed(RealClock().NowUs());
  }

  int64_t HeardFrames() override {
    std::lock_guard lock(m_);
    return heard_.Heard(RealClock().NowUs());
  }

 private:
  std::string device_;
  std::mutex m_;
  snd_pcm_t* pcm_ = nullptr;
  PcmFormat format_;
  HeardFrameCounter heard_;
};

}  // namespace

std::unique_ptr<AudioSink> CreateAlsaSink(const std::string& device) { return std::make_unique<AlsaSink>(device); }

}  // namespace lyravox
