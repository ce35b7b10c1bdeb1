// What the terminal backend has through libchafa: its terminal database, which tells from the
// environment what the terminal can show, its symbol art, and the pictures in the terminal's
// pixel protocols. A build without libchafa has terminal_chafa_absent.cpp instead: no pixel
// protocol, no symbols, and the colour depth from COLORTERM.
#pragma once

#include <memory>

#include "host/options.h"
#include "host/terminal/terminal_picture.h"

namespace host::terminal {

// False in a build without libchafa: only the half blocks are there.
bool ChafaBuilt();

// What the environment (TERM, COLORTERM, the terminals' own variables) says the terminal shows.
struct TerminalTraits {
  bool kitty = false, sixel = false, iterm = false;
  TerminalColours colours = TerminalColours::Palette256;
};
TerminalTraits TraitsFromEnvironment();

// The libchafa pictures (null in a build without it). Symbols: the best of chafa's symbols at the
// depth; the pixel pictures: the screen's pixels scaled to the cells, each the nearest pixel.
std::unique_ptr<Picture> MakeSymbols(TerminalColours depth);
std::unique_ptr<Picture> MakeSixels();
std::unique_ptr<Picture> MakeKittyImages();
std::unique_ptr<Picture> MakeItermImages();

}  // namespace host::terminal
