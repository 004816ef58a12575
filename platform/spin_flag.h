#pragma once
// The program's light lock: a taker waits in 1-ms sleeps until the flag is clear
// and then sets it. Works with std::lock_guard / std::unique_lock.
#include <atomic>

namespace lyravox {

class SpinFlag {
 public:
  void lock();
  bool try_lock() { return !flag_.test_and_set(std::memory_order_acquire); }
  void unlock() { flag_.clear(std::memory_order_release); }
  bool IsTaken() const { return flag_.test(std::memory_order_relaxed); }

 private:
  std::atomic_flag flag_;
};

}  // namespace lyravox
