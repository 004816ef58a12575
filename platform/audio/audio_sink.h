#pragma once
// One device stream: where PCM finally goes. Sinks take 16- or 32-bit samples;
// the sound output converts everything else before writing. All calls except
// HeardFrames come from the output's one device thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/pcm_format.h"
#include "platform/clock.h"

namespace lyravox {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual std::string Kind() const = 0;  // "pulse", "alsa", "null", "wav"

  // Opens the device stream in format (bits 16 or 32), closing an open one
  // first. False when the device is not there.
  virtual bool Open(const PcmFormat& format) = 0;
  virtual void Close() = 0;
  // Blocks until every frame is handed to the device; false when the device
  // failed (it is then closed). `since` is Flushes() as read when the frames
  // were taken for the device: a flush after that, even one that came before
  // this call, drops them with the rest.
  virtual bool Write(const uint8_t* data, int64_t frames, uint64_t since) = 0;
  bool Write(const uint8_t* data, int64_t frames) { return Write(data, frames, Flushes()); }
  // Drops what the device holds and has not played yet.
  virtual void Flush() = 0;
  // How many flushes so far (for the sinks flushed from any thread).
  virtual uint64_t Flushes() const { return 0; }
  // Frames handed over since Open that have been heard (flushed frames count
  // as heard). Safe from any thread.
  virtual int64_t HeardFrames() = 0;
  // Whether Open may be called again with another format (a WAV file cannot).
  virtual bool CanReopen() const { return true; }
  // Whether an open stream holds a sound device or server (which then cannot
  // go to sleep): the output closes such a sink after a while of silence.
  virtual bool HoldsDevice() const { return false; }
  // Whether Flush may be called from any thread while Write waits: the sinks
  // paced by the clock drop at once (a Write in progress counts its remaining
  // frames as dropped); device sinks are flushed by their writer.
  virtual bool FlushFromAnyThread() const { return false; }
  // How much PCM the output hands over per Write while playing steadily: a
  // sink that buffers deep takes larger, rarer pieces.
  virtual int ChunkMs() const { return 50; }
  // Volume as a 16.16 amplitude factor, applied by the device to what it
  // plays from now on, including what it holds already. False when the sink
  // cannot: the output then scales the samples it writes. Any thread.
  virtual bool SetGain(int32_t gain_q16) { (void)gain_q16; return false; }
};

// Paced by the clock like a sound card that plays buffer_ms ahead; discards.
std::unique_ptr<AudioSink> CreateNullSink(Clock& clock, int buffer_ms = 100);
// Like the null sink, and writes what is heard into a WAV file at path (replaced
// atomically when the sink closes). Idle time between two stretches of sound
// is written as silence.
std::unique_ptr<AudioSink> CreateWavSink(Clock& clock, const std::string& path, int buffer_ms = 100);
// PulseAudio (also serves PipeWire desktops); null when libpulse cannot connect.
std::unique_ptr<AudioSink> CreatePulseSink();
std::unique_ptr<AudioSink> CreateAlsaSink(const std::string& device = "default");
// Tries PulseAudio, then ALSA, then the null sink, at the first Open.
std::unique_ptr<AudioSink> CreateAutoSink(Clock& clock);

// The sink that the setting LYRAVOX_AUDIO names (pulse, alsa, null, wav:PATH),
// else the automatic choice. A WAV path is written as given.
std::unique_ptr<AudioSink> CreateSinkFromEnvironment(Clock& clock);
std::unique_ptr<AudioSink> CreateSinkFromSetting(Clock& clock, const std::string& setting);

}  // namespace lyravox
