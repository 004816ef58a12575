/*
 * Tests SimulatedClock, where time moves only when every participant sleeps or Advance is called,
 * and SpinFlag used as a lock by two threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/spin_flag.h"

namespace lyravox {
namespace {

TEST(SimulatedClock, JumpsToEarliestDeadlineWhenAllParticipantsSleep) {
  SimulatedClock clock;
  std::vector<std::pair<int, int64_t>> wakes;
  std::mutex m;
  // Each thread sleeps step µs count times and records the time it woke. It then leaves, so the
  // clock no longer waits for it to sleep.
  auto body = [&](int id, int64_t step, int count) {
    for (int i = 0; i < count; ++i) {
      clock.SleepUs(step);
      std::lock_guard lock(m);
      wakes.emplace_back(id, clock.NowUs());
    }
    clock.RemoveParticipant();
  };
  {
    // Both threads take part before either runs, so neither can race ahead.
    clock.AddParticipant();
    clock.AddParticipant();
    std::thread a(body, 1, 1000, 3), b(body, 2, 1500, 2);
    a.join();
    b.join();
  }
  // Thread a wakes at 1000, 2000 and 3000; b wakes at 1500 and 3000. The last wake is therefore
  // 3000.
  EXPECT_EQ(clock.NowUs(), 3000);
  std::vector<int64_t> times;
  for (auto& w : wakes) times.push_back(w.second);
  std::sort(times.begin(), times.end());
  // The times are sorted because the two wakes at 3000 may be recorded in either order.
  EXPECT_EQ(times, (std::vector<int64_t>{1000, 1500, 2000, 3000, 3000}));
}

TEST(SimulatedClock, AdvanceWakesSleeper) {
  SimulatedClock clock;
  std::thread t([&] { clock.SleepUntilUs(500); });  // absolute: the thread may start late
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Advance moves time to 500 and wakes the sleeper whether or not it had begun sleeping after the
  // short pause.
  clock.Advance(500);
  t.join();
  EXPECT_EQ(clock.NowUs(), 500);
}

TEST(SpinFlag, ExcludesOtherTakers) {
  SpinFlag flag;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(flag);
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  // Two threads × 200 increments under the flag.
  EXPECT_EQ(counter, 400);
  EXPECT_TRUE(flag.try_lock());
  // A second try_lock from the same thread fails, so the flag does not count repeated locks.
  EXPECT_FALSE(flag.try_lock());
  flag.unlock();
}

}  // namespace
}  // namespace lyravox
