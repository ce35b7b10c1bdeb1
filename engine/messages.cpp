// Engine failure messages; see messages.h.
#include "engine/messages.h"

#include "display/video.h"
#include "platform/console.h"
#include "platform/runtime.h"

namespace engine {

using platform::console::Stream;

std::string Labelled(std::string_view label, long long number) {
  return std::string(label) + std::to_string(number);
}

// The views are only read during the call, so temporary strings from Labelled inside the braced
// list live long enough.
void FatalError(std::initializer_list<std::string_view> lines) {
  display::SetTextMode();
  for (std::string_view line : lines) platform::console::WriteLine(Stream::Err, line);
  platform::Exit(1);
}

void MemoryError(std::size_t freeBytes, std::size_t demanded) {
  // Both sizes become signed before the subtraction, so a demand below the free amount would print
  // as negative instead of wrapping; 1000 free and 5000 demanded print 4000 needed.
  const auto f = static_cast<long long>(freeBytes);
  const auto d = static_cast<long long>(demanded);
  platform::console::WriteLine(Stream::Err, "Memory error!");
  platform::console::WriteLine(Stream::Err, "Not enough memory free!");
  platform::console::WriteLine(Stream::Err, Labelled("Free mem        : ", f));
  platform::console::WriteLine(Stream::Err, Labelled("Demanded memory : ", d));
  platform::console::WriteLine(Stream::Err, Labelled("Memory needed   : ", d - f));
  // Must not return, since the function is declared noreturn.
  platform::Exit(1);
}

}  // namespace engine
