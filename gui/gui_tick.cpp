#include "gui/gui_tick.h"

#include <utility>

#include "gui/gui_object.h"
#include "platform/clock.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

struct TickState {
  Clock* clock = nullptr;
  int64_t next_due_ms = INT64_MIN;
  bool installed = false;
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

Clock& GuiClock() { return State().clock ? *State().clock : RealClock(); }

void SetGuiClock(Clock* clock) {
  State().clock = clock;
  State().next_due_ms = INT64_MIN;
}

void GuiTick() {
  TickState& s = State();
  const int64_t now = GuiClock().NowMs();
  if (now >= s.next_due_ms) {
    s.next_due_ms = now + kGuiTickMs;
    const uint64_t generation = GuiObjectsGeneration();
    const auto& objects = GuiObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
      GuiObject* o = objects[i];
      o->Tick(o->IsVisible());
      if (GuiObjectsGeneration() != generation) break;  // an object went away: the walk ends
    }
    if (s.after) s.after();
  }
  if (!AnyNeedsTick()) SetUiTickRunning(false);
}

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
