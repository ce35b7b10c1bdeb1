// The engine's two kinds of failure message. A fatal condition switches to text mode, writes its
// lines (a header such as "Mega fatal error!!!!!", the reason, labelled numbers) and ends the
// program with exit code 1. A memory estimate that exceeds the free heap writes five lines
// without changing the display mode, then exit code 1. Both go to standard error.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

[[noreturn]] void FatalError(std::initializer_list<std::string_view> lines);
[[noreturn]] void MemoryError(std::size_t freeBytes, std::size_t demanded);

// A label directly followed by a number in decimal without padding.
std::string Labelled(std::string_view label, long long number);

}  // namespace engine
