/*
 * Takes the lock by retrying an acquire test-and-set, sleeping 1 ms after each failed try.
 */
#include "platform/spin_flag.h"

#include <chrono>
#include <thread>

namespace lyravox {

void SpinFlag::lock() {
  while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace lyravox
