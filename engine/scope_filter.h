#pragma once
// The in-place filter that every PCM stream passes on its way to the renderer
// ("Scope Filter"): fades the sound in over 2646 frames after every start or
// seek, and out before the stop time when samples carry frame-numbered media
// times. Integer arithmetic on the buffer in place; nothing is allocated.
#include <cstdint>
#include <mutex>

#include "engine/media_types.h"
#include "engine/stream_info.h"

namespace lyravox {

inline constexpr int32_t kFadeFrames = 2646;  // 60 ms at 44100 Hz, whatever the rate

class ScopeFilter {
 public:
  explicit ScopeFilter(StreamInfo* info) : info_(info) {}

  std::u16string Name() const { return u"Scope Filter"; }

  // Audio/PCM; with a format block, tag 1 and 8 or 16 bits.
  HRESULT CheckInputType(const MediaType& type) const;
  // Takes the connected type and fills in the stream info's rate and channel
  // mode when the source left them at 0.
  HRESULT SetMediaType(const MediaType& type);
  // The graph's length in 100 ns: the fade-out ends there.
  void SetStopTime(int64_t stop_time);

  HRESULT Transform(MediaSample* sample);

  int32_t FadeInCounter() const { return fade_in_; }
  int32_t FadeOutCounter() const { return fade_out_; }

 private:
  std::mutex lock_;
  StreamInfo* info_;
  MediaType type_;
  int64_t stop_time_ = 0;
  int32_t fade_in_ = kFadeFrames;
  int32_t fade_out_ = kFadeFrames;
  bool raise_priority_ = true;
};

}  // namespace lyravox
