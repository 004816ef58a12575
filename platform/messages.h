#pragma once
// The user-interface thread's queue. Workers never touch windows: they hand
// typed calls (and, through platform/event_hub.h, typed events) to the
// user-interface thread, which runs them when its main loop dispatches.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace lyravox {

// Runs call on the user-interface thread, in order with the other posted
// calls: how other threads (and handlers that must not run their work at
// once) hand work to the window thread. Any thread.
void PostToUiThread(std::function<void()> call);
// Runs call on the user-interface thread and returns once it ran (on that
// thread: at once). A worker waiting for a dialog asks this way.
void CallOnUiThread(const std::function<void()>& call);

// Posts calls for an object that may go away before they run: a call still
// queued when its poster is destroyed is dropped. Made and destroyed on the
// user-interface thread; Post from any thread while the poster lives.
class UiPoster {
 public:
  UiPoster() : alive_(std::make_shared<std::atomic<bool>>(true)) {}
  ~UiPoster() { *alive_ = false; }
  UiPoster(const UiPoster&) = delete;
  UiPoster& operator=(const UiPoster&) = delete;
  void Post(std::function<void()> call) const {
    PostToUiThread([alive = alive_, call = std::move(call)] {
      if (*alive) call();
    });
  }

 private:
  std::shared_ptr<std::atomic<bool>> alive_;
};

// Calls that other threads make on the user-interface thread and wait for
// (a worker asking for a dialog), which the program can call off at
// shutdown: after Cancel no call begins any more, and a caller still waiting
// for one that has not begun returns false at once. A call already running
// is waited for. Copies share their state.
class CancellableUiCalls {
 public:
  CancellableUiCalls();
  // Any thread (on the user-interface thread it runs at once). True once
  // call ran; false when cancelled before it began.
  bool Call(std::function<void()> call) const;
  // Any thread.
  void Cancel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Makes the calling thread the user-interface thread (the one that dispatches).
void SetUiThread();
bool IsUiThread();
// Runs every queued call; returns how many ran. UI thread only.
int DispatchMessages();
// Blocks the calling (UI) thread until a call is queued or timeout_ms passed.
void WaitForMessages(int timeout_ms);

// The main loop's sleep: until a call is queued, WakeMessageLoop is called,
// input_fd (when >= 0) is readable, or timeout_ms passed (< 0: no limit).
// Only the main loop waits here.
void WaitForMessagesOrInput(int timeout_ms, int input_fd = -1);
// Wakes that sleep without a call, for work other threads leave for the
// main loop's turn (a queued log line, a flag).
void WakeMessageLoop();
// A descriptor that turns readable whenever that sleep would end, so that an
// event loop of the platform can watch it; the reader drains it with
// DrainMessageWake and then dispatches.
int MessageWakeFd();
void DrainMessageWake();

}  // namespace lyravox
