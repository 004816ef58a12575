#pragma once
// The user-interface thread's message loop when windows run: Qt's event loop,
// in which posted calls (platform/messages.h) are dispatched as soon as they
// are queued, and the toolkit's tick runs from a timer only when the toolkit
// asks for it. Menus and boxes nest the same loop. No Qt types here.
#include <cstdint>
#include <functional>
#include <memory>

namespace lyravox {

// Runs the loop until QuitUiLoop, which also ends the modal loops nested in
// it (NestedUiLoop, the platform's dialogs); until RunUiLoop has returned,
// modal loops begun meanwhile return at once and UiLoopQuitting() is true.
void RunUiLoop();
void QuitUiLoop();
bool UiLoopQuitting();
// Runs whatever events are waiting (posted calls included) and returns.
void ProcessUiEvents();

// The tick, run by a single-shot timer that the tick itself sets each time
// for when it next has something to do: SetUiTickDue(delay_us) runs it once
// that much later (replacing a time set before), a negative delay stops the
// timer, and while it is stopped the window thread sleeps until an event.
void SetUiTick(std::function<void()> tick);
void SetUiTickDue(int64_t delay_us);
bool UiTickArmed();
// Called after the loop ran posted calls (what other threads and
// parts report may change what windows show). Empty: none.
void SetUiMessageObserver(std::function<void()> observer);

// Work the loop owes other threads besides messages (the online services'
// sends, a flag set by a worker): turn runs after every wake-up of the loop and
// when the time it last returned (ms from then; -1 none) has passed.
void SetUiTurn(std::function<int64_t()> turn);

// Runs handler on the user-interface thread, in the loop, each time the
// process receives signal signo (the signal handler itself only writes a byte).
// With a deadline, the signal asks the program to end: if RunUiLoop has not
// returned deadline_ms after it arrived (the window thread is stuck where no
// event reaches it), the process ends at once with status 128 + signo.
void HandleSignalInUiLoop(int signo, std::function<void()> handler, int deadline_ms = 0);

// A modal loop inside a handler: Run returns after Quit (Quit may come first)
// or when the program's loop is told to end.
class NestedUiLoop {
 public:
  NestedUiLoop();
  ~NestedUiLoop();
  void Run();
  void Quit();
  bool Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lyravox
