#include "gui/gui_tick.h"

#include <algorithm>
#include <utility>

#include "gui/gui_object.h"
#include "platform/clock.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

struct TickState {
  Clock* clock = nullptr;
  GuiTickSchedule schedule;
  bool installed = false;
  uint64_t runs = 0;
  bool running = false;
  std::function<void()> after;
};

TickState& State() {
  static TickState state;
  return state;
}

bool AnyNeedsTick() {
  for (GuiObject* o : GuiObjects()) {
    if (o->IsVisible() || o->Animating()) return true;
  }
  return false;
}

}  // namespace

bool GuiTickSchedule::Take(int64_t now_us) {
  if (due_us != std::numeric_limits<int64_t>::min() && now_us < due_us - kGuiTickSlackUs) return false;
  const int64_t start = due_us == std::numeric_limits<int64_t>::min() ? now_us : std::max(now_us, due_us);
  due_us = start + int64_t{kGuiTickMs} * 1000;
  return true;
}

Clock& GuiClock() { return State().clock ? *State().clock : RealClock(); }

void SetGuiClock(Clock* clock) {
  State().clock = clock;
  State().schedule = {};
}

void GuiTick() {
  TickState& s = State();
  if (s.schedule.Take(GuiClock().NowUs())) {
    ++s.runs;
    s.running = true;
    const uint64_t generation = GuiObjectsGeneration();
    const auto& objects = GuiObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
      GuiObject* o = objects[i];
      o->Tick(o->IsVisible());
      if (GuiObjectsGeneration() != generation) break;  // an object went away: the walk ends
    }
    s.running = false;
    if (s.after) s.after();
  }
  if (!AnyNeedsTick()) SetUiTickRunning(false);
}

uint64_t GuiTickRuns() { return State().runs; }
bool InGuiTick() { return State().running; }

void SetAfterGuiTick(std::function<void()> after) { State().after = std::move(after); }

void WakeGuiTick() {
  TickState& s = State();
  if (!s.installed) {
    s.installed = true;
    SetUiTick(&GuiTick);
  }
  if (!UiTickRunning()) SetUiTickRunning(true);
}

}  // namespace lyravox
