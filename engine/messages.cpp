// Engine failure messages; see messages.h.
#include "engine/messages.h"

#include "display/video.h"
#include "pc/console.h"
#include "pc/runtime.h"

namespace engine {

using pc::console::Stream;

std::string Labelled(std::string_view label, long long number) {
  return std::string(label) + std::to_string(number);
}

// The lines are views, not copies: temporaries in the caller's braced list, such as Labelled
// results, live until the full call expression ends, so they are still valid when written here.
void FatalError(std::initializer_list<std::string_view> lines) {
  display::SetTextMode();
  for (std::string_view line : lines) pc::console::WriteLine(Stream::Err, line);
  pc::Exit(1);
}

void MemoryError(std::size_t freeBytes, std::size_t demanded) {
  // Both sizes turn signed before the subtraction below, so a demand under the free amount would
  // print as negative instead of wrapping; 1000 free and 1308 demanded give 308.
  const auto f = static_cast<long long>(freeBytes);
  const auto d = static_cast<long long>(demanded);
  pc::console::WriteLine(Stream::Err, "Memory error!");
  pc::console::WriteLine(Stream::Err, "Not enough memory free!");
  pc::console::WriteLine(Stream::Err, Labelled("Free mem        : ", f));
  pc::console::WriteLine(Stream::Err, Labelled("Demanded memory : ", d));
  pc::console::WriteLine(Stream::Err, Labelled("Memory needed   : ", d - f));
  pc::Exit(1);
}

}  // namespace engine
