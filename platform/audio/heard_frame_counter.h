#pragma once
// Frames handed to a sound device and how many of them have been heard. The
// device's delay, measured after each write, gives the heard count at that
// moment; between measurements the count advances at the stream's rate, up to
// what was written, and never goes back (a new measurement may be a little
// behind the extrapolated count). The owner serialises the calls.
#include <cstdint>

namespace lyravox {

class HeardFrameCounter {
 public:
  // A new stream at rate frames a second: nothing written, nothing heard.
  void Start(int32_t rate, int64_t now_us);
  // frames handed over, after which the device still holds delay_frames
  // (-1: the device did not tell; the count goes on advancing with the clock).
  void Wrote(int64_t frames, int64_t delay_frames, int64_t now_us);
  // The device dropped what it held: every frame written counts as heard.
  void Flushed(int64_t now_us);
  int64_t Heard(int64_t now_us);

 private:
  int32_t rate_ = 0;
  int64_t written_ = 0;
  int64_t heard_at_measure_ = 0;
  int64_t measured_us_ = 0;
  int64_t reported_ = 0;
};

}  // namespace lyravox
