#include "gui/gui_tick.h"

#include <algorithm>
#include <utility>

#include "gui/gui_object.h"
#include "platform/clock.h"
#include "platform/ui/native_window.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

struct TickState {
  Clock* clock = nullptr;
  GuiTickSchedule schedule;
  bool installed = false;
  uint64_t runs = 0;
  bool running = false;
  int64_t start_us = kNever;  // the current (last) run's start
  int64_t index = 0;
  int64_t armed_us = kNoChangeUs;  // when the platform's timer calls next
  std::function<void()> after;
};

TickState& State() {
  static TickState state;
  return state;
}

void Install() {
  TickState& s = State();
  if (s.installed) return;
  s.installed = true;
  SetUiTick(&GuiTick);
  // Input and posted calls are what changes things between the runs.
  SetInputObserver(&WakeGuiTick);
  SetUiMessageObserver(&WakeGuiTick);
}

void Arm(int64_t at_us) {
  TickState& s = State();
  s.armed_us = at_us;
  if (at_us == kNoChangeUs) {
    SetUiTickDue(-1);
    return;
  }
  SetUiTickDue(std::max<int64_t>(0, at_us - GuiClock().NowUs()));
}

}  // namespace

bool GuiTickSchedule::Take(int64_t now_us) {
  if (due_us != kNever && now_us < due_us - kGuiTickSlackUs) return false;
  const int64_t start = due_us == kNever ? now_us : std::max(now_us, due_us);
  due_us = start + kGuiTickUs;
  return true;
}

int64_t GuiTickSchedule::RunFor(int64_t change_us) const {
  if (change_us == kNoChangeUs) return kNoChangeUs;
  if (due_us == kNever) return change_us;
  if (change_us <= due_us) return due_us;
  return due_us + (change_us - due_us + kGuiTickUs - 1) / kGuiTickUs * kGuiTickUs;
}

Clock& GuiClock() { return State().clock ? *State().clock : RealClock(); }

void SetGuiClock(Clock* clock) {
  TickState& s = State();
  s.clock = clock;
  s.schedule = {};
  s.start_us = kNever;
  s.armed_us = kNoChangeUs;
}

void GuiTick() {
  TickState& s = State();
  s.armed_us = kNoChangeUs;  // the timer has called
  if (s.schedule.Take(GuiClock().NowUs())) {
    const int64_t start = s.schedule.due_us - kGuiTickUs;
    // Runs the tick slept through count: a run one period late is the next.
    const int64_t elapsed = s.start_us == kNever ? 1 : std::max<int64_t>(1, (start - s.start_us + kGuiTickUs / 2) / kGuiTickUs);
    s.index += elapsed;
    s.start_us = start;
    ++s.runs;
    s.running = true;
    const uint64_t generation = GuiObjectsGeneration();
    const auto& objects = GuiObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
      GuiObject* o = objects[i];
      o->Tick(o->IsVisible());
      if (GuiObjectsGeneration() != generation) break;  // an object went away: the walk ends
    }
  }
  // Still within the run: the objects answer from what it read.
  int64_t next = kNoChangeUs;
  for (GuiObject* o : GuiObjects()) next = std::min(next, o->NextChangeUs());
  if (std::exchange(s.running, false) && s.after) s.after();
  Arm(s.schedule.RunFor(next));
}

void WakeGuiTick() {
  Install();
  TickState& s = State();
  const int64_t now = GuiClock().NowUs();
  // The next boundary of the grid; before the first run, one period from now.
  const int64_t at = s.schedule.due_us == kNever ? now + kGuiTickUs : s.schedule.RunFor(now);
  if (at < s.armed_us) Arm(at);
}

int64_t GuiTickStartUs() {
  const TickState& s = State();
  return s.start_us == kNever ? GuiClock().NowUs() : s.start_us;
}

int64_t GuiTickIndex() { return State().index; }
int64_t GuiTickDueUs() { return State().armed_us; }
uint64_t GuiTickRuns() { return State().runs; }
bool InGuiTick() { return State().running; }

void SetAfterGuiTick(std::function<void()> after) { State().after = std::move(after); }

}  // namespace lyravox
