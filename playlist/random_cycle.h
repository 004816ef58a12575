#pragma once
// The random play order: one process-wide successor table, successor[i] being
// the index that follows entry i. It is a single cycle through all entries, so
// random play visits every entry once per round and never ends by itself.
#include <cstdint>
#include <vector>

namespace lyravox {

// A single cycle through 0..n-1 drawn from the process's random source.
std::vector<int> BuildRandomCycle(int n);

// The successor of c in a list of n entries (the table is rebuilt when its size
// differs from n); 0 when c is not a valid index.
int RandomSuccessor(int c, int n);
// The first d whose successor is c; 0 when c is invalid, c when none is found.
int RandomPredecessor(int c, int n);

// Forces a rebuild on the next use (after deletions from or clearing of a list).
void InvalidateRandomCycle();

// Makes the draws repeatable (offline rendering, tests); the program seeds from
// the system's entropy.
void SeedRandomCycle(uint32_t seed);

}  // namespace lyravox
