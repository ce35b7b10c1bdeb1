// The terminal backend built without libchafa: half blocks only, their colour depth from
// COLORTERM (true colour when it says "truecolor" or "24bit", else the 256 colours).
#include <cstdlib>
#include <string_view>

#include "host/terminal/terminal_chafa.h"

namespace host::terminal {

bool ChafaBuilt() {
  return false;
}

TerminalTraits TraitsFromEnvironment() {
  TerminalTraits traits;
  const char* colourTerm = std::getenv("COLORTERM");
  const std::string_view value = colourTerm != nullptr ? colourTerm : "";
  if (value == "truecolor" || value == "24bit") traits.colours = TerminalColours::TrueColour;
  return traits;
}

std::unique_ptr<Picture> MakeSymbols(TerminalColours) {
  return nullptr;
}
std::unique_ptr<Picture> MakeSixels() {
  return nullptr;
}
std::unique_ptr<Picture> MakeKittyImages() {
  return nullptr;
}
std::unique_ptr<Picture> MakeItermImages() {
  return nullptr;
}

}  // namespace host::terminal
