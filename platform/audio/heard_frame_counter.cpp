/*
 * Anchors the heard count at the last delay measurement and extrapolates it at the stream's rate,
 * capped at written_; reported_ keeps it from decreasing.
 */
#include "platform/audio/heard_frame_counter.h"

#include <algorithm>

namespace lyravox {

void HeardFrameCounter::Start(int32_t rate, int64_t now_us) {
  rate_ = rate;
  written_ = heard_at_measure_ = reported_ = 0;
  measured_us_ = now_us;
}

void HeardFrameCounter::Wrote(int64_t frames, int64_t delay_frames, int64_t now_us) {
  written_ += frames;
  if (delay_frames < 0) return;
  heard_at_measure_ = std::max<int64_t>(0, written_ - delay_frames);
  measured_us_ = now_us;
}

void HeardFrameCounter::Flushed(int64_t now_us) {
  heard_at_measure_ = reported_ = written_;
  measured_us_ = now_us;
}

int64_t HeardFrameCounter::Heard(int64_t now_us) {
  const int64_t since = std::max<int64_t>(0, now_us - measured_us_);
  // For example, rate 48000, an anchor of 1000 and 10000 µs elapsed give 1480, unless fewer frames
  // were written.
  reported_ = std::max(reported_, std::min(written_, heard_at_measure_ + since * rate_ / 1000000));
  return reported_;
}

}  // namespace lyravox
