#pragma once
// Tells the saver that something it keeps on disk changed: a list became
// modified, or the list of lists did. Raised from any thread (under the
// changed object's lock); the saver waits on it instead of polling.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lyravox {

class ChangeSignal {
 public:
  // Counts one change and wakes every waiter.
  static void Raise();
  // The number of changes so far.
  static uint64_t Generation();
  // Waits until the count passes seen, or the deadline, or Interrupt();
  // returns the count then.
  static uint64_t WaitPast(uint64_t seen, std::chrono::steady_clock::time_point deadline);
  // Wakes every waiter at once (a saver that is stopping).
  static void Interrupt();
};

}  // namespace lyravox
