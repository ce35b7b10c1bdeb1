// Character-cell output for the text pictures (half blocks and symbol art): each cell one symbol
// in a foreground colour over a background colour, at one of the terminal's colour depths. Only
// cells that changed since the last frame are written; the cursor is moved only where a run of
// changed cells is broken (forward within a row), and a colour is set only when it differs from
// the one in force, both in one sequence when both change. A block symbol whose twin shows the
// same with the colours swapped (upper and lower half, space and full block, ...) is written as
// the one that needs fewer colours set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/terminal/terminal_picture.h"

namespace host::terminal {

// A colour as a cell holds it: 0xRRGGBB in true colour, else the terminal's pen (0..255, 0..15
// or 0..7); with two colours 0 is the terminal's own background and 1 its foreground, so a cell
// with foreground 0 over background 1 is shown in reverse video. kNoColour: not seen in the cell
// (the foreground of a space), so whatever colour is set stays.
constexpr std::uint32_t kNoColour = ~0u;
struct Cell {
  char32_t symbol = 0;  // 0: unknown, never equal to what is drawn
  std::uint32_t foreground = 0, background = 0;
  bool operator==(const Cell&) const = default;
};

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr char32_t kFullBlock = U'\u2588';

class CellGrid {
 public:
  // Forgets what the cells show (the screen was cleared) and takes the area and the depth.
  void Place(const Area& area, TerminalColours depth);
  // Starts a frame: the terminal's colours are unknown after the reset that ends each frame.
  void BeginFrame();
  // Cell (x, y) of the area shows `cell`; written to `out` when it showed something else.
  void Set(int x, int y, const Cell& shown, std::string& out);

  const Area& Where() const { return area_; }

 private:
  // How many colours (or reverse video) must be set to write `cell` now.
  int ColoursToSet(const Cell& cell) const;
  // The SGR parameters that set a colour ("38;2;R;G;B", "38;5;N", "91").
  void AppendColour(bool foreground, std::uint32_t colour, std::string& out) const;

  Area area_;
  TerminalColours depth_ = TerminalColours::TrueColour;
  std::vector<Cell> cells_;
  std::uint32_t foreground_ = 0, background_ = 0;
  bool foregroundKnown_ = false, backgroundKnown_ = false;
  int cursorX_ = -1, cursorY_ = -1;
};

// The nearest pen of the terminal's palette for an 8-bit colour: the 6x6x6 cube or the grey ramp
// of the 256 colours (16..255), or one of the first 16 or 8 colours.
std::uint8_t Pen256(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::uint8_t PenOf(int pens, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A character as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace host::terminal
