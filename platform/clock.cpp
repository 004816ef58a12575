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

Clock& RealClock() {
  static MonotonicClock clock;
  return clock;
}

int64_t SimulatedClock::NowUs() {
  std::lock_guard lock(mutex_);
  return now_us_;
}

void SimulatedClock::JumpIfAllAsleepLocked() {
  if (participants_ > 0 && static_cast<int>(deadlines_.size()) >= participants_) {
    const int64_t earliest = *std::min_element(deadlines_.begin(), deadlines_.end());
    if (earliest > now_us_) now_us_ = earliest;
    cv_.notify_all();
  }
}

void SimulatedClock::SleepUntilUs(int64_t deadline_us) {
  std::unique_lock lock(mutex_);
  if (deadline_us <= now_us_) return;
  deadlines_.push_back(deadline_us);
  JumpIfAllAsleepLocked();
  cv_.wait(lock, [&] { return now_us_ >= deadline_us; });
  deadlines_.erase(std::find(deadlines_.begin(), deadlines_.end(), deadline_us));
}

void SimulatedClock::AddParticipant() {
  std::lock_guard lock(mutex_);
  ++participants_;
}

void SimulatedClock::RemoveParticipant() {
  std::lock_guard lock(mutex_);
  --participants_;
  JumpIfAllAsleepLocked();
}

void SimulatedClock::Advance(int64_t us) {
  std::lock_guard lock(mutex_);
  now_us_ += us;
  cv_.notify_all();
}

}  // namespace lyravox
