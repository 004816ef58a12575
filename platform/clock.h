#pragma once
// One source of time for the player thread, the renderers and every timing rule,
// so that timing logic runs on the real monotonic clock in the program and on a
// simulated clock in tests and offline rendering.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lyravox {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary start.
  virtual int64_t NowUs() = 0;
  // Blocks the calling thread until NowUs() >= deadline_us.
  virtual void SleepUntilUs(int64_t deadline_us) = 0;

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
// explicitly, for tests that drive it by hand.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(int64_t start_us = 0) : now_us_(start_us) {}

  int64_t NowUs() override;
  void SleepUntilUs(int64_t deadline_us) override;

  void AddParticipant();
  void RemoveParticipant();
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
  void JumpIfAllAsleepLocked();

  std::mutex mutex_;
  std::condition_variable cv_;
  int64_t now_us_;
  int participants_ = 0;
  std::vector<int64_t> deadlines_;  // one per sleeping participant
};

}  // namespace lyravox
