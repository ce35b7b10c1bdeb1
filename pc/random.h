// The one pseudo-random generator of the suite, never seeded from the clock, so every run draws
// the same numbers: 32-bit state from 0, state := state * 134775813 + 1 (mod 2^32), and
// Random(n) := (state * n) >> 32 with the state advanced before the product is taken.
#pragma once

#include <cstdint>

namespace pc {

std::uint32_t Random(std::uint32_t n);  // 0..n-1 (0 for n = 0)
void SetRandomState(std::uint32_t state);
std::uint32_t RandomState();

}  // namespace pc
