#pragma once
// The graph's audio renderer ("Audio Renderer"): hands PCM to the program's
// sound output and answers position and completion from what has been heard.
// Volume is a gain of 10^(v/2000) for v in hundredths of a decibel.
#include <cstdint>
#include <memory>

#include "engine/media_types.h"
#include "platform/audio/audio_output.h"

namespace lyravox {

class AudioRenderer {
 public:
  explicit AudioRenderer(AudioOutput& output) : output_(output), stream_(output.CreateStream()) {}

  std::u16string Name() const { return u"Audio Renderer"; }
  AudioOutput& output() { return output_; }

  // Integer PCM of 8, 16, 24 or 32 bits, 1 to 8 channels.
  HRESULT CheckMediaType(const MediaType& type) const;
  HRESULT SetMediaType(const MediaType& type);

  // A new run beginning at origin (100 ns); with after_previous a previous
  // run whose source ended plays out ahead of it (OutputStream::Start).
  bool Start(int64_t origin, bool after_previous = false);
  // Streaming thread: false when the run was stopped.
  bool Receive(const MediaSample& sample) { return stream_->Write(sample.Pointer(), static_cast<size_t>(sample.ActualDataLength())); }
  void EndOfStream() { stream_->EndOfStream(); }
  bool Continue() { return stream_->Continue(); }
  void Interrupt() { stream_->Interrupt(); }
  void Stop(bool let_finish) { stream_->Stop(let_finish); }

  int64_t Position() { return stream_->Position(); }
  bool Completed() { return stream_->Completed(); }
  bool DeviceFailed() { return stream_->DeviceFailed(); }

  HRESULT PutVolume(int32_t hundredths_db);
  int32_t Volume() const { return volume_; }

 private:
  AudioOutput& output_;
  std::unique_ptr<OutputStream> stream_;
  PcmFormat format_;
  int32_t volume_ = 0;
};

}  // namespace lyravox
