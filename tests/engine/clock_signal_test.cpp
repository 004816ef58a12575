// The clock-aware waits that the engine's threads use on the simulated clock.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace lyravox {
namespace {

TEST(ClockSignal, NotifiedWaiterCountsAsAwakeBeforeTimeMovesOn) {
  SimulatedClock clock;
  std::mutex m;
  ClockSignal signal;
  bool ready = false;
  int64_t woke_at = -1, slept_until = -1;
  // One participant per thread, each removed when its thread finishes; time advances only while
  // every participant sleeps or waits.
  clock.AddParticipant();
  clock.AddParticipant();
  std::thread waiter([&] {
    {
      std::unique_lock lock(m);
      while (!ready) clock.WaitUntilUs(signal, lock, Clock::kForever);
      woke_at = clock.NowUs();
    }
    clock.SleepUs(100);
    slept_until = clock.NowUs();
    clock.RemoveParticipant();
  });
  std::thread notifier([&] {
    clock.SleepUs(1000);
    {
      std::lock_guard lock(m);
      ready = true;
    }
    clock.Notify(signal);
    clock.SleepUs(5000);
    clock.RemoveParticipant();
  });
  waiter.join();
  notifier.join();
  EXPECT_EQ(woke_at, 1000);
  EXPECT_EQ(slept_until, 1100);  // not 6000: the notified waiter kept time from jumping
  EXPECT_EQ(clock.NowUs(), 6000);
}

TEST(ClockSignal, DeadlineEndsTheWait) {
  SimulatedClock clock;
  std::mutex m;
  ClockSignal signal;
  clock.AddParticipant();
  std::thread t([&] {
    std::unique_lock lock(m);
    // No one notifies, so with its only participant blocked the clock jumps straight to the 2500
    // µs deadline.
    clock.WaitUntilUs(signal, lock, 2500);
    clock.RemoveParticipant();
  });
  t.join();
  EXPECT_EQ(clock.NowUs(), 2500);

  std::unique_lock lock(m);
  // RealClock waits in wall time, here about 2 ms, and must hand the lock back held when the
  // deadline ends the wait.
  const int64_t start = RealClock().NowUs();
  RealClock().WaitUntilUs(signal, lock, start + 2000);
  EXPECT_TRUE(lock.owns_lock());
}

}  // namespace
}  // namespace lyravox
