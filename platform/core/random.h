#pragma once
// The process's shared random number source: one generator seeded from the system at first use,
// which game code draws from and never seeds (tests may, for repeatable draws).

#include <cstdint>
#include <random>

namespace echo {

/// The shared generator (main thread only).
std::mt19937& SharedRandom();
/// Re-seeds the shared generator; for tests that need the same draws every run.
void SeedSharedRandom(std::uint32_t seed);
/// A whole number drawn uniformly from [low, highExclusive); low when the range is empty.
int RandomRange(int low, int highExclusive);
/// A float drawn uniformly from [0, 1], both ends included.
float RandomValue();

}  // namespace echo
