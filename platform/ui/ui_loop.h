#pragma once
// The user-interface thread's message loop when windows run: Qt's event loop,
// in which posted messages (platform/messages.h) are dispatched as soon as they
// are queued, and the toolkit's tick runs from a 40-ms timer only while the
// toolkit asks for it. Menus and boxes nest the same loop. No Qt types here.
#include <cstdint>
#include <functional>
#include <memory>

namespace lyravox {

// Runs the loop until QuitUiLoop.
void RunUiLoop();
// Ends the running loop. What runs nested in it ends too, as if cancelled:
// open menus and boxes, and the platform's modal dialogs; a nested loop
// started after it returns at once. So a signal or a quit command that
// arrives while a dialog waits still ends the program.
void QuitUiLoop();
// Runs whatever events are waiting (posted messages included) and returns.
void ProcessUiEvents();

// The tick and whether its timer runs. The tick itself decides when to stop.
void SetUiTick(std::function<void()> tick);
void SetUiTickRunning(bool running);
bool UiTickRunning();
constexpr int kUiTickMs = 40;

// Work the loop owes other threads besides messages (the online services'
// sends, a flag set by a worker): turn runs after every wake-up of the loop and
// when the time it last returned (ms from then; -1 none) has passed.
void SetUiTurn(std::function<int64_t()> turn);

// Runs handler on the user-interface thread, in the loop, each time the
// process receives signal signo (the signal handler itself only writes a byte).
void HandleSignalInUiLoop(int signo, std::function<void()> handler);

// A modal loop inside a handler: Run returns after Quit (Quit may come first).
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
