/*
 * Keeps one process-wide successor table behind a mutex for random play and rebuilds it lazily.
 * The two lookups rebuild it when it was invalidated, reseeded or built for another n.
 * BuildRandomCycle returns a fresh cycle and leaves the stored table alone.
 */
#include "playlist/random_cycle.h"

#include <mutex>
#include <random>

namespace lyravox {

namespace {

struct CycleState {
  std::mutex mutex;
  std::mt19937 rng{std::random_device{}()};
  std::vector<int> successor;
  bool valid = false;
};

CycleState& State() {
  static CycleState* state = new CycleState;  // used by threads that may outlive statics
  return *state;
}

std::vector<int> BuildLocked(CycleState& s, int n) {
  std::vector<int> successor;
  if (n <= 0) return successor;
  std::vector<int> pool(n), visit(n);
  for (int i = 0; i < n; ++i) pool[i] = i;
  for (int k = 0; k < n; ++k) {
    const int m = n - k;
    // Draws uniformly from the m indices not yet taken and moves the last of them into the gap, so
    // pool[0..m-2] stays the undrawn set; for n=3 and r=0, index 0 is drawn and the pool becomes
    // 2,1.
    const int r = static_cast<int>(std::uniform_int_distribution<int>(0, m - 1)(s.rng));
    visit[k] = pool[r];
    pool[r] = pool[m - 1];
  }
  successor.resize(n);
  for (int k = 0; k + 1 < n; ++k) successor[visit[k]] = visit[k + 1];
  successor[visit[n - 1]] = visit[0];
  return successor;
}

void EnsureLocked(CycleState& s, int n) {
  if (s.valid && static_cast<int>(s.successor.size()) == n) return;
  s.successor = BuildLocked(s, n);
  s.valid = true;
}

}  // namespace

std::vector<int> BuildRandomCycle(int n) {
  CycleState& s = State();
  std::lock_guard lock(s.mutex);
  return BuildLocked(s, n);
}

int RandomSuccessor(int c, int n) {
  CycleState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLocked(s, n);
  if (c < 0 || c >= n) return 0;
  return s.successor[c];
}

int RandomPredecessor(int c, int n) {
  CycleState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureLocked(s, n);
  if (c < 0 || c >= n) return 0;
  // A linear search, n steps at most per call; in a single cycle each index has exactly one
  // predecessor.
  for (int d = 0; d < n; ++d)
    if (s.successor[d] == c) return d;
  return c;
}

void InvalidateRandomCycle() {
  CycleState& s = State();
  std::lock_guard lock(s.mutex);
  s.valid = false;
}

void SeedRandomCycle(uint32_t seed) {
  CycleState& s = State();
  std::lock_guard lock(s.mutex);
  s.rng.seed(seed);
  s.valid = false;
}

}  // namespace lyravox
