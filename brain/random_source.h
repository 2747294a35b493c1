#pragma once

#include <cstdint>

namespace gaitlab {

// The one random source of a process. It is the classic 15-bit linear
// congruential generator (state * 214013 + 2531011, result bits 16..30) with
// initial state 1 and is never seeded by the programs, so every run draws the
// same sequence on every platform; the C library's rand would not.
inline constexpr int kRandomMax = 32767;

// One draw: an integer uniform in 0 .. kRandomMax inclusive.
int nextRandom();

// Puts the generator into a given state; tests and tools use it to replay a
// run from its start (state 1) or from a chosen seed.
void resetRandom(std::uint32_t state = 1);

std::uint32_t randomState();

}  // namespace gaitlab
