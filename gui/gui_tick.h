#pragma once
// The toolkit's tick: animations and repaints of every window object, on the
// toolkit's clock (the real one in the program, a simulated one in tests).
// It runs on a 40-ms grid, but only when some object has something to show:
// after each run every object says when it next changes, and the platform's
// timer is set once for the earliest of those (the grid point at or after
// it). With nothing to show the timer stops and the window thread sleeps
// until an event (input, a posted call) wakes the tick.
#include <cstdint>
#include <functional>
#include <limits>

namespace lyravox {

class Clock;

Clock& GuiClock();
void SetGuiClock(Clock* clock);  // null: the real clock

constexpr int kGuiTickMs = 40;
constexpr int64_t kGuiTickUs = int64_t{kGuiTickMs} * 1000;
// A timer callback this much before the due time still runs the tick: timers
// fire a little early or late, and an early one must not cost a whole period.
constexpr int64_t kGuiTickSlackUs = 5000;
// "Nothing changes until an event": the answer of an object at rest.
constexpr int64_t kNoChangeUs = std::numeric_limits<int64_t>::max();

// When the tick runs, decided in microseconds (a millisecond-truncated clock
// reads an on-time callback as early).
struct GuiTickSchedule {
  int64_t due_us = std::numeric_limits<int64_t>::min();
  // True when a run is due at now_us; the next one is then due one period
  // after this run's start, an early run counting as starting on time.
  bool Take(int64_t now_us);
  // When the run that shows a change due at change_us happens: the first
  // period boundary at or after it, never before the next due run.
  int64_t RunFor(int64_t change_us) const;
};

// Runs the tick when it is due, then sets the platform's timer for the
// earliest next change of any object (or stops it).
void GuiTick();
// Something happened (a window was shown, input, a message, a model change):
// the tick runs at its next period boundary.
void WakeGuiTick();
// The current run: its start on GuiClock, and its place on the grid (runs the
// tick slept through count too, so counters kept in ticks can catch up).
int64_t GuiTickStartUs();
int64_t GuiTickIndex();
// The start of the run n periods after the current one: what an object that
// changes on every tick answers with GuiTickAfter(1).
inline int64_t GuiTickAfter(int64_t n) { return GuiTickStartUs() + n * kGuiTickUs; }
// When the tick asked to run next, on GuiClock (kNoChangeUs: not until an
// event); tests drive a simulated loop by it.
int64_t GuiTickDueUs();
// How many ticks have run so far, and whether one is running now: what is
// read once per tick keys on them.
uint64_t GuiTickRuns();
bool InGuiTick();
// Runs after every tick that ran (the program notes that the user is active,
// so that changed settings are written soon); empty: none.
void SetAfterGuiTick(std::function<void()> after);

}  // namespace lyravox
