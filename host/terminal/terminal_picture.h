// The ways the terminal backend puts the VGA picture on the terminal, behind one interface: half
// blocks drawn by hand (in every build), and with libchafa its symbol art and the pixel protocols
// (sixel, kitty graphics, iTerm2 inline images). The backend owns the terminal: its modes, input
// and signals (terminal_control.h), the layout and the one write per frame (terminal_screen.h). A
// picture only turns frames into the bytes that show them in the cells it was given.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/backend.h"
#include "host/options.h"
#include "pc/dac.h"
#include "pc/vga.h"

namespace host::terminal {

// Where the picture goes, in cells counted from the terminal's top left corner (0-based).
struct Area {
  int left = 0, top = 0, columns = 0, rows = 0;
};

// The size of one character cell in screen pixels.
struct CellPixels {
  int width = 0, height = 0;
};

class Picture {
 public:
  virtual ~Picture() = default;

  // Rows kept empty below the picture. Sixel and iTerm2 images leave the cursor on the line below
  // them, which must not be past the last row: the terminal would scroll.
  virtual int RowsBelow() const { return 0; }

  // The picture takes the largest 4:3 part of the `available` cells it can (the screen was
  // cleared) and returns those cells; the next Draw draws all of it. `cell` is the size of a cell
  // in screen pixels, as far as the terminal told it.
  virtual Area Place(const Area& available, CellPixels cell) = 0;

  // Appends to `out` what turns the picture on the terminal into `frame`'s; nothing when the
  // terminal shows it already.
  virtual void Draw(const Frame& frame, std::string& out) = 0;
};

// The largest 4:3 block of whole cells in `available`, centred, for cells of `shape` (a text
// cell is one pixel wide and two high: a half block's halves are square).
Area FitFourThree(const Area& available, CellPixels shape);

// A copy of the last frame a picture drew, so an unchanged frame costs a comparison, not an
// encoding.
class FrameCopy {
 public:
  bool Matches(const Frame& frame) const;
  void Take(const Frame& frame);
  void Forget() { valid_ = false; }

 private:
  bool valid_ = false;
  std::array<std::uint8_t, pc::vga::kPixels> pixels_{};
  pc::dac::Registers colours_{};
};

// The half blocks: each cell two pixels, the upper half block in the top pixel's colour over the
// bottom pixel's, each pixel the rounded average of the screen pixels it covers.
std::unique_ptr<Picture> MakeHalfBlocks(TerminalColours depth);

}  // namespace host::terminal
