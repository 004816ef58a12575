#pragma once
// Wheel input in parts of a notch: fine-grained wheels and touchpads send less
// than the 120 of a notch per event. The parts add up in `rest`, so that slow
// scrolling moves things too; a turn the other way starts afresh.

namespace lyravox {

// Whole steps for delta when a notch is steps_per_notch steps (positive away
// from the user); the remainder stays in rest.
inline int WheelSteps(int& rest, int delta, int steps_per_notch = 1) {
  if (delta == 0) return 0;
  if ((delta > 0) != (rest > 0)) rest = 0;
  rest += delta * steps_per_notch;
  const int steps = rest / 120;
  rest -= steps * 120;
  return steps;
}

}  // namespace lyravox
