#pragma once
// The toolkit's tick: animations and repaints of every window object, run from
// the platform's 40-ms timer while any window is visible or animating, on the
// toolkit's clock (the real one in the program, a simulated one in tests).
#include <cstdint>
#include <functional>
#include <limits>

namespace lyravox {

class Clock;

Clock& GuiClock();
void SetGuiClock(Clock* clock);  // null: the real clock

constexpr int kGuiTickMs = 40;
// A timer callback this much before the due time still runs the tick: timers
// fire a little early or late, and an early one must not cost a whole period.
constexpr int64_t kGuiTickSlackUs = 5000;

// When the tick runs, decided in microseconds (a millisecond-truncated clock
// reads an on-time callback as early).
struct GuiTickSchedule {
  int64_t due_us = std::numeric_limits<int64_t>::min();
  // True when a run is due at now_us; the next one is then due one period
  // after this run's start, an early run counting as starting on time.
  bool Take(int64_t now_us);
};

// Runs the tick when it is due (40 ms after the previous run started) and
// stops the timer when no window needs it any more.
void GuiTick();
// A window was shown or started to animate: the timer must run.
void WakeGuiTick();
// How many ticks have run so far, and whether one is running now: what is
// read once per tick keys on them.
uint64_t GuiTickRuns();
bool InGuiTick();
// Runs after every tick that ran (the program notes that the user is active,
// so that changed settings are written soon); empty: none.
void SetAfterGuiTick(std::function<void()> after);

}  // namespace lyravox
