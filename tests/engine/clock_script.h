#pragma once
// Runs a test's steps on a thread that takes part in the simulated clock, so
// time moves only when the steps sleep on it (and everything else waits too).
#include <functional>
#include <thread>

#include "platform/clock.h"
#include "platform/messages.h"

namespace lyravox::test {

// The calling thread dispatches window messages (it is the user-interface
// thread) until the script returns.
inline void RunScript(SimulatedClock& clock, const std::function<void()>& script) {
  SetUiThread();
  std::atomic<bool> done{false};
  clock.AddParticipant();
  std::thread t([&] {
    script();
    done = true;
    clock.RemoveParticipant();
  });
  while (!done) {
    DispatchMessages();
    WaitForMessages(1);
  }
  t.join();
  DispatchMessages();
}

// Sleeps on the clock in steps until pred holds or limit_ms passed; returns pred().
inline bool SleepUntil(Clock& clock, const std::function<bool()>& pred, int64_t limit_ms, int64_t step_ms = 5) {
  const int64_t end = clock.NowMs() + limit_ms;
  while (!pred()) {
    if (clock.NowMs() >= end) return false;
    clock.SleepMs(step_ms);
  }
  return true;
}

}  // namespace lyravox::test
