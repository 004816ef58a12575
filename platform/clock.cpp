/*
 * Supplies a Clock on the steady clock and a simulated Clock whose time moves only when every
 * participant is blocked. A simulated wait lists a Waiter under the clock's mutex, and Notify
 * marks the matching waiters woken. Each new wait, and each participant that leaves, checks
 * whether everyone is asleep and, if so, jumps time to the earliest deadline.
 */
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lyravox {

namespace {
class MonotonicClock : public Clock {
 public:
  int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepUntilUs(int64_t deadline_us) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline_us)));
  }
};
}  // namespace

void Clock::WaitUntilUs(ClockSignal& signal, std::unique_lock<std::mutex>& lock, int64_t deadline_us) {
  if (deadline_us == kForever) {
    signal.cv.wait(lock);
    return;
  }
  // A deadline that has already passed returns at once, without releasing lock.
  const int64_t wait_us = deadline_us - NowUs();
  if (wait_us <= 0) return;
  signal.cv.wait_for(lock, std::chrono::microseconds(wait_us));
}

void Clock::Notify(ClockSignal& signal) { signal.cv.notify_all(); }

Clock& RealClock() {
  static MonotonicClock clock;
  return clock;
}

int64_t SimulatedClock::NowUs() {
  std::lock_guard lock(mutex_);
  return now_us_;
}

void SimulatedClock::JumpIfAllAsleepLocked() {
  if (participants_ <= 0) return;
  int asleep = 0;
  int64_t earliest = kForever;
  for (const Waiter* w : waiters_) {
    if (w->woken) continue;
    ++asleep;
    earliest = std::min(earliest, w->deadline_us);
  }
  // Example: with two participants, one asleep until 500 and one waiting on a signal with
  // kForever, earliest is 500 and time jumps there. If every waiter has kForever, time does not
  // move.
  if (asleep >= participants_ && earliest != kForever) {
    // Time never moves backwards: a deadline already reached still wakes the waiters but keeps
    // now_us_.
    if (earliest > now_us_) now_us_ = earliest;
    cv_.notify_all();
  }
}

void SimulatedClock::WaitLocked(std::unique_lock<std::mutex>& lock, Waiter& w, std::unique_lock<std::mutex>* user) {
  waiters_.push_back(&w);
  // The caller's lock is released only after w is listed, so a Notify made under that lock between
  // the caller's check and this wait still finds and wakes w.
  if (user) user->unlock();
  JumpIfAllAsleepLocked();
  cv_.wait(lock, [&] { return w.woken || now_us_ >= w.deadline_us; });
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &w));
}

void SimulatedClock::SleepUntilUs(int64_t deadline_us) {
  std::unique_lock lock(mutex_);
  if (deadline_us <= now_us_) return;
  Waiter w{nullptr, deadline_us, false};
  WaitLocked(lock, w, nullptr);
}

void SimulatedClock::WaitUntilUs(ClockSignal& signal, std::unique_lock<std::mutex>& user, int64_t deadline_us) {
  {
    std::unique_lock lock(mutex_);
    if (deadline_us <= now_us_) return;
    Waiter w{&signal, deadline_us, false};
    WaitLocked(lock, w, &user);
  }
  // user is taken again only after the clock's mutex is gone. This keeps the lock order
  // user-then-clock, the same order Notify sees when it is called under user.
  user.lock();
}

void SimulatedClock::Notify(ClockSignal& signal) {
  std::lock_guard lock(mutex_);
  bool any = false;
  for (Waiter* w : waiters_) {
    if (w->signal == &signal && !w->woken) w->woken = any = true;
  }
  if (any) cv_.notify_all();
}

void SimulatedClock::AddParticipant() {
  std::lock_guard lock(mutex_);
  ++participants_;
}

void SimulatedClock::RemoveParticipant() {
  std::lock_guard lock(mutex_);
  --participants_;
  // A participant that leaves may leave all the others asleep, so time may have to jump now.
  JumpIfAllAsleepLocked();
}

void SimulatedClock::Advance(int64_t us) {
  std::lock_guard lock(mutex_);
  now_us_ += us;
  cv_.notify_all();
}

}  // namespace lyravox
