// Checked narrowing: converts a value to a smaller integer type, asserting in debug builds that
// nothing is lost. Used for palette indices, 6-bit DAC values and table indices, where a value out
// of range is a programming error rather than intended wrap-around (which is written with an
// explicit static_cast instead).
#pragma once

#include <cassert>
#include <utility>

namespace platform {

template <class To, class From>
constexpr To Narrow(From value) {
  assert(std::in_range<To>(value));
  return static_cast<To>(value);
}

}  // namespace platform
