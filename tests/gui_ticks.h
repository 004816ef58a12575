#pragma once
// The toolkit's tick on the simulated clock, for the window tests.
#include "gui/gui_tick.h"
#include "platform/clock.h"

namespace lyravox::test {

// Advances the clock by one tick period n times, running the tick after each.
inline void RunGuiTicks(SimulatedClock& clock, int n) {
  for (int i = 0; i < n; ++i) {
    clock.Advance(kGuiTickMs * 1000);
    GuiTick();
  }
}

}  // namespace lyravox::test
