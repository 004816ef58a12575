#pragma once
// Typed notifications between the program's own parts. A receiver subscribes
// on the user-interface thread and keeps the Subscription it gets: it hears
// nothing more once that goes (a window that is destroyed unsubscribes
// itself). A producer publishes from any thread; the receivers always hear it
// on the user-interface thread, in order with the calls posted there
// (PostToUiThread). Who hears is settled when the event is delivered.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/messages.h"

namespace lyravox {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { Reset(); }
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      cancel_ = std::exchange(other.cancel_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  void Reset() {
    if (auto cancel = std::exchange(cancel_, {})) cancel();
  }

 private:
  std::function<void()> cancel_;
};

template <typename Event>
class EventChannel {
 public:
  using Handler = std::function<void(const Event&)>;

  // User-interface thread.
  [[nodiscard]] Subscription Subscribe(Handler handler) {
    const uint64_t id = next_id_++;
    receivers_.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return Subscription([this, id] { std::erase_if(receivers_, [id](const Receiver& r) { return r.id == id; }); });
  }
  // Any thread. On the user-interface thread the receivers hear it at once;
  // from another thread it is queued and the producer goes on.
  void Publish(Event event) {
    if (IsUiThread()) {
      Deliver(event);
      return;
    }
    Post(std::move(event));
  }
  // Any thread: always queued, also on the user-interface thread (a request
  // made inside a handler runs after it).
  void Post(Event event) {
    PostToUiThread([this, event = std::move(event)] { Deliver(event); });
  }
  // Any thread: returns once the receivers heard it. Another thread waits for
  // the user-interface thread, so whatever that thread waits for must not
  // send (a producer it stops keeps it dispatching meanwhile).
  void Send(const Event& event) {
    CallOnUiThread([this, &event] { Deliver(event); });
  }
  size_t receivers() const { return receivers_.size(); }

 private:
  struct Receiver {
    uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  void Deliver(const Event& event) {
    // A receiver may unsubscribe itself or others while it hears the event:
    // those gone by then hear nothing.
    const std::vector<Receiver> now = receivers_;
    for (const Receiver& r : now) {
      const bool still = std::any_of(receivers_.begin(), receivers_.end(), [&r](const Receiver& x) { return x.id == r.id; });
      if (still) (*r.handler)(event);
    }
  }

  std::vector<Receiver> receivers_;
  uint64_t next_id_ = 1;
};

// The program's channel for one kind of event (it lives as long as the
// program, so a delivery posted from another thread always finds it).
template <typename Event>
EventChannel<Event>& Events() {
  static EventChannel<Event> channel;
  return channel;
}

// A receiver's own handler for one kind of event, as a subscription:
// Hear(this, &MainWindow::OnEntryChanged).
template <typename Event, typename Receiver>
[[nodiscard]] Subscription Hear(Receiver* receiver, void (Receiver::*handler)(const Event&)) {
  return Events<Event>().Subscribe([receiver, handler](const Event& e) { (receiver->*handler)(e); });
}

}  // namespace lyravox
