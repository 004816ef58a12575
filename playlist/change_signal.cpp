/*
 * One process-wide change counter and one interrupt counter share a mutex and a condition
 * variable. Raise bumps the first and wakes the waiters. WaitPast blocks until the count differs
 * from what the caller saw, until the deadline passes, or until Interrupt bumps the second.
 */
#include "playlist/change_signal.h"

namespace lyravox {

namespace {

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t generation = 0;
  uint64_t interrupts = 0;
};

State& S() {
  static State* state = new State;  // used by threads that may outlive statics at exit
  return *state;
}

}  // namespace

void ChangeSignal::Raise() {
  State& s = S();
  {
    std::lock_guard lock(s.mutex);
    ++s.generation;
  }
  s.changed.notify_all();
}

uint64_t ChangeSignal::Generation() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.generation;
}

uint64_t ChangeSignal::WaitPast(uint64_t seen, std::chrono::steady_clock::time_point deadline) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  // Only an Interrupt made after this wait begins ends it; earlier ones are already counted here.
  const uint64_t interrupts = s.interrupts;
  s.changed.wait_until(lock, deadline, [&] { return s.generation != seen || s.interrupts != interrupts; });
  return s.generation;
}

void ChangeSignal::Interrupt() {
  State& s = S();
  {
    std::lock_guard lock(s.mutex);
    ++s.interrupts;
  }
  s.changed.notify_all();
}

}  // namespace lyravox
