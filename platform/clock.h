#pragma once
// One source of time for the player thread, the renderers and every timing rule,
// so that timing logic runs on the real monotonic clock in the program and on a
// simulated clock in tests and offline rendering.
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace lyravox {

// Something threads wait for through a Clock: the waiter holds its own mutex,
// checks its condition and calls Clock::WaitUntilUs; a notifier changes the
// condition under that mutex and calls Clock::Notify.
class ClockSignal {
 public:
  std::condition_variable_any cv;  // used by the real clock
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary start.
  virtual int64_t NowUs() = 0;
  // Blocks the calling thread until NowUs() >= deadline_us.
  virtual void SleepUntilUs(int64_t deadline_us) = 0;

  // Threads that sleep or wait on a simulated clock take part in it: register
  // before the thread starts, unregister as it ends. No-ops on the real clock.
  virtual void AddParticipant() {}
  virtual void RemoveParticipant() {}

  static constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

  // Releases lock and blocks until Notify(signal), until NowUs() >= deadline_us
  // (kForever: no deadline) or a spurious wake-up; holds lock again on return.
  // Callers re-check their condition in a loop.
  virtual void WaitUntilUs(ClockSignal& signal, std::unique_lock<std::mutex>& lock, int64_t deadline_us);
  virtual void Notify(ClockSignal& signal);

  int64_t NowMs() { return NowUs() / 1000; }
  void SleepMs(int64_t ms) { SleepUntilUs(NowUs() + ms * 1000); }
  void SleepUs(int64_t us) { SleepUntilUs(NowUs() + us); }
};

// The process's monotonic clock.
Clock& RealClock();

// Discrete-event time: time stands still while any participant thread is
// running and jumps to the earliest deadline once every participant sleeps, so
// threaded timing logic runs deterministically and as fast as the CPU allows.
// Threads that sleep on this clock must be participants (AddParticipant on the
// thread's start, RemoveParticipant before it ends); Advance() moves time
// explicitly, for tests that drive it by hand. A participant waiting on a
// ClockSignal counts as asleep until it is notified (Notify marks it awake at
// once, so time never jumps past a wake-up that is already due).
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(int64_t start_us = 0) : now_us_(start_us) {}

  int64_t NowUs() override;
  void SleepUntilUs(int64_t deadline_us) override;
  void WaitUntilUs(ClockSignal& signal, std::unique_lock<std::mutex>& lock, int64_t deadline_us) override;
  void Notify(ClockSignal& signal) override;

  void AddParticipant() override;
  void RemoveParticipant() override;
  void Advance(int64_t us);

  // RAII participation for the scope of a thread body.
  class Participation {
   public:
    explicit Participation(SimulatedClock* clock) : clock_(clock) { if (clock_) clock_->AddParticipant(); }
    ~Participation() { if (clock_) clock_->RemoveParticipant(); }
    Participation(const Participation&) = delete;
    Participation& operator=(const Participation&) = delete;

   private:
    SimulatedClock* clock_;
  };

 private:
  struct Waiter {
    const ClockSignal* signal;  // null for a plain sleep
    int64_t deadline_us;
    bool woken;
  };
  // Registers w, releases user (when given) and blocks until woken or due.
  void WaitLocked(std::unique_lock<std::mutex>& lock, Waiter& w, std::unique_lock<std::mutex>* user);
  void JumpIfAllAsleepLocked();

  std::mutex mutex_;
  std::condition_variable cv_;
  int64_t now_us_;
  int participants_ = 0;
  std::vector<Waiter*> waiters_;  // sleeping or waiting participants
};

}  // namespace lyravox
