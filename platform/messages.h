#pragma once
// Window ids and private messages. Workers never touch windows: they post or
// send numbered messages to a window id, and the user-interface thread runs the
// handlers when its main loop dispatches.
#include <cstdint>
#include <functional>
#include <memory>

namespace lyravox {

using WindowId = uint32_t;
constexpr WindowId kNoWindow = 0;

using MessageHandler = std::function<intptr_t(uint32_t msg, uintptr_t wparam, intptr_t lparam)>;

// Private message numbers shared across the program.
enum : uint32_t {
  MSG_COMMAND = 1025,
  MSG_ARCHIVE_PROGRESS = 1026,
  MSG_TRAY = 1027,
  MSG_ENTRY_CHANGED = 1034,
  MSG_ENTRIES_ADDED = 1035,
  MSG_DURATION = 1036,
  MSG_LYRICS_LOADED = 1037,
  MSG_PICTURES_CHANGED = 1038,
  MSG_ADDER_BUSY = 1039,
  MSG_ADDER_IDLE = 1040,
  MSG_DOWNLOAD_TAGS = 1044,
  MSG_DOWNLOAD_LYRICS = 1045,
  MSG_DOWNLOAD_PICTURE = 1046,
  MSG_PLAYER_STATE = 1054,
  MSG_PLAYER_SWITCHING = 1055,
  MSG_NEW_VERSION = 1075,
};

// Registers a window's handler; ids are never reused within a run.
WindowId RegisterWindow(MessageHandler handler);
// After this returns the handler is never called again; sends waiting for the
// window return 0.
void UnregisterWindow(WindowId id);
bool WindowExists(WindowId id);

// Queues a message; false when the window does not exist.
bool PostMessage(WindowId id, uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);
// On the user-interface thread: calls the handler at once. On any other thread:
// queues the message and returns only after the user-interface thread handled it
// (or the window went away: then 0 at once).
intptr_t SendMessage(WindowId id, uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);

// Runs call on the user-interface thread, in order with the posted messages:
// how other threads (and handlers that must not run their work at once) hand
// work to the window thread. Any thread.
void PostToUiThread(std::function<void()> call);
// Runs call on the user-interface thread and returns once it ran (on that
// thread: at once). A worker waiting for a dialog asks this way.
void CallOnUiThread(const std::function<void()>& call);

// Posts calls for an object that may go away before they run: a call still
// queued when its poster is destroyed is dropped. User-interface thread.
class UiPoster {
 public:
  UiPoster() : alive_(std::make_shared<bool>(true)) {}
  ~UiPoster() { *alive_ = false; }
  UiPoster(const UiPoster&) = delete;
  UiPoster& operator=(const UiPoster&) = delete;
  void Post(std::function<void()> call) const {
    PostToUiThread([alive = alive_, call = std::move(call)] {
      if (*alive) call();
    });
  }

 private:
  std::shared_ptr<bool> alive_;
};

// Makes the calling thread the user-interface thread (the one that dispatches).
void SetUiThread();
bool IsUiThread();
// Runs every queued message; returns how many were handled. UI thread only.
int DispatchMessages();
// Blocks the calling (UI) thread until a message is queued or timeout_ms passed.
void WaitForMessages(int timeout_ms);

// The main loop's sleep: until a message is queued, WakeMessageLoop is called,
// input_fd (when >= 0) is readable, or timeout_ms passed (< 0: no limit).
// Only the main loop waits here.
void WaitForMessagesOrInput(int timeout_ms, int input_fd = -1);
// Wakes that sleep without a message, for work other threads leave for the
// main loop's turn (a queued log line, a flag).
void WakeMessageLoop();
// A descriptor that turns readable whenever that sleep would end, so that an
// event loop of the platform can watch it; the reader drains it with
// DrainMessageWake and then dispatches.
int MessageWakeFd();
void DrainMessageWake();

}  // namespace lyravox
