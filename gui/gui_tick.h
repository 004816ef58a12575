#pragma once
// The toolkit's tick: animations and repaints of every window object, run from
// the platform's 40-ms timer while any window is visible or animating, on the
// toolkit's clock (the real one in the program, a simulated one in tests).
#include <functional>

namespace lyravox {

class Clock;

Clock& GuiClock();
void SetGuiClock(Clock* clock);  // null: the real clock

constexpr int kGuiTickMs = 40;

// Runs the tick when it is due (40 ms after the previous run started) and
// stops the timer when no window needs it any more.
void GuiTick();
// A window was shown or started to animate: the timer must run.
void WakeGuiTick();
// Runs after every tick that ran (the program notes that the user is active,
// so that changed settings are written soon); empty: none.
void SetAfterGuiTick(std::function<void()> after);

}  // namespace lyravox
