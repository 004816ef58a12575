#include "platform/messages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace lyravox {

namespace {

struct PendingCall {
  bool done = false;
};

struct Message {
  std::function<void()> call;
  std::shared_ptr<PendingCall> waiter;  // set when another thread waits for it (CallOnUiThread)
};

struct Hub {
  std::mutex mutex;
  std::condition_variable queued;  // wakes the UI thread
  std::condition_variable sent;    // wakes threads waiting for their call
  std::deque<Message> queue;
  std::thread::id ui_thread;
  // Readable while the main loop has something to do: written when the queue
  // turns non-empty and by WakeMessageLoop, so the loop can sleep in poll()
  // beside the other descriptors it watches.
  int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

void SignalWake(int fd) {
  const uint64_t one = 1;
  if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

Hub& TheHub() {
  static Hub* hub = new Hub;  // outlives every thread that may still post at exit
  return *hub;
}

void FinishCall(Hub& hub, const std::shared_ptr<PendingCall>& waiter) {
  {
    std::lock_guard lock(hub.mutex);
    waiter->done = true;
  }
  hub.sent.notify_all();
}

}  // namespace

void PostToUiThread(std::function<void()> call) {
  Hub& hub = TheHub();
  {
    std::lock_guard lock(hub.mutex);
    if (hub.queue.empty()) SignalWake(hub.wake_fd);
    hub.queue.push_back(Message{std::move(call), nullptr});
  }
  hub.queued.notify_one();
}

void CallOnUiThread(const std::function<void()>& call) {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  if (std::this_thread::get_id() == hub.ui_thread) {
    lock.unlock();
    call();
    return;
  }
  auto waiter = std::make_shared<PendingCall>();
  if (hub.queue.empty()) SignalWake(hub.wake_fd);
  hub.queue.push_back(Message{call, waiter});
  hub.queued.notify_one();
  hub.sent.wait(lock, [&] { return waiter->done; });
}

struct CancellableUiCalls::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
};

CancellableUiCalls::CancellableUiCalls() : state_(std::make_shared<State>()) {}

bool CancellableUiCalls::Call(std::function<void()> call) const {
  const std::shared_ptr<State> state = state_;
  if (IsUiThread()) {
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return false;
    }
    call();
    return true;
  }
  struct Progress {
    bool begun = false, done = false;
  };
  auto progress = std::make_shared<Progress>();
  {
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return false;
  }
  // Under the lock the call either begins before Cancel (and is waited for)
  // or never does; then its copy is only dropped, without touching what the
  // caller left behind.
  PostToUiThread([state, progress, call = std::move(call)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return;
      progress->begun = true;
    }
    call();
    {
      std::lock_guard lock(state->mutex);
      progress->done = true;
    }
    state->changed.notify_all();
  });
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return progress->done || (state->cancelled && !progress->begun); });
  return progress->done;
}

void CancellableUiCalls::Cancel() {
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
  }
  state_->changed.notify_all();
}

void SetUiThread() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  hub.ui_thread = std::this_thread::get_id();
}

bool IsUiThread() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  return hub.ui_thread == std::this_thread::get_id();
}

int DispatchMessages() {
  Hub& hub = TheHub();
  int handled = 0;
  for (;;) {
    Message m;
    {
      std::lock_guard lock(hub.mutex);
      if (hub.queue.empty()) break;
      m = std::move(hub.queue.front());
      hub.queue.pop_front();
    }
    if (m.call) m.call();
    if (m.waiter) FinishCall(hub, m.waiter);
    ++handled;
  }
  return handled;
}

void WaitForMessages(int timeout_ms) {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  hub.queued.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !hub.queue.empty(); });
}

void WakeMessageLoop() { SignalWake(TheHub().wake_fd); }

int MessageWakeFd() { return TheHub().wake_fd; }

void DrainMessageWake() {
  uint64_t count;
  (void)!read(TheHub().wake_fd, &count, sizeof count);
}

void WaitForMessagesOrInput(int timeout_ms, int input_fd) {
  Hub& hub = TheHub();
  {
    std::lock_guard lock(hub.mutex);
    if (!hub.queue.empty()) return;
  }
  // A post between the check above and poll() has already written the
  // descriptor, so poll() returns at once.
  pollfd fds[2] = {{hub.wake_fd, POLLIN, 0}, {input_fd, POLLIN, 0}};
  poll(fds, input_fd >= 0 ? 2 : 1, timeout_ms < 0 ? -1 : timeout_ms);
  DrainMessageWake();
}

}  // namespace lyravox
