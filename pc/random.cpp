// Linear congruential generator; see random.h.
#include "pc/random.h"

namespace pc {
namespace {
// Draws share this one state, so putting back a saved value repeats the sequence.
std::uint32_t state = 0;
}

std::uint32_t Random(std::uint32_t n) {
  state = state * 134775813u + 1u;
  // Widened to 64 bits first so the product cannot overflow.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(state) * n >> 32);
}

void SetRandomState(std::uint32_t value) {
  state = value;
}
std::uint32_t RandomState() {
  return state;
}

}  // namespace pc
