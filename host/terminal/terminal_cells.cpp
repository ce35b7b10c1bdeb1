// Character-cell output; see terminal_cells.h.
#include "host/terminal/terminal_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace host::terminal {
namespace {

// The first 16 colours in the shades libchafa matches its symbols against, so half blocks and
// symbols choose the same pens. A terminal's theme may show other shades, which is why these pens
// are used only when the terminal has no more colours.
constexpr std::uint8_t kBasicColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x70, 0x00}, {0x70, 0x70, 0x00},
    {0x00, 0x00, 0x70}, {0x70, 0x00, 0x70}, {0x00, 0x70, 0x70}, {0xC0, 0xC0, 0xC0},
    {0x40, 0x40, 0x40}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};

// Block symbols whose pair shows the same picture with foreground and background swapped.
constexpr std::pair<char32_t, char32_t> kTwins[] = {
    {U' ', U'\u2588'},      {U'\u2580', U'\u2584'}, {U'\u258C', U'\u2590'}, {U'\u2598', U'\u259F'},
    {U'\u259D', U'\u2599'}, {U'\u2596', U'\u259C'}, {U'\u2597', U'\u259B'}, {U'\u259A', U'\u259E'}};

char32_t Twin(char32_t symbol) {
  for (const auto& [a, b] : kTwins) {
    if (symbol == a) return b;
    if (symbol == b) return a;
  }
  return 0;
}

}  // namespace

std::uint8_t Pen256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const auto nearestLevel = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int cr = nearestLevel(r), cg = nearestLevel(g), cb = nearestLevel(b);
  const auto distance = [&](int x, int y, int z) {
    return (x - r) * (x - r) + (y - g) * (y - g) + (z - b) * (z - b);
  };
  const int cubeDistance = distance(kLevels[cr], kLevels[cg], kLevels[cb]);
  const int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
  const int level = 8 + 10 * grey;
  if (distance(level, level, level) < cubeDistance) return static_cast<std::uint8_t>(232 + grey);
  return static_cast<std::uint8_t>(16 + 36 * cr + 6 * cg + cb);
}

std::uint8_t PenOf(int pens, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (pens > 16) return Pen256(r, g, b);
  int best = 0, bestDistance = 1 << 30;
  for (int pen = 0; pen < pens; ++pen) {
    const int dr = kBasicColours[pen][0] - r, dg = kBasicColours[pen][1] - g,
              db = kBasicColours[pen][2] - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      best = pen;
      bestDistance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void CellGrid::Place(const Area& area, TerminalColours depth) {
  area_ = area;
  depth_ = depth;
  cells_.assign(static_cast<std::size_t>(area.columns) * area.rows, Cell{});
}

void CellGrid::BeginFrame() {
  foregroundKnown_ = backgroundKnown_ = false;
  cursorX_ = cursorY_ = -1;
}

void CellGrid::Set(int x, int y, const Cell& shown, std::string& out) {
  // A space shows only its background, a full block only its foreground: the other colour is
  // neither set nor compared.
  Cell cell = shown;
  if (depth_ != TerminalColours::Two) {
    if (cell.symbol == U' ') cell.foreground = kNoColour;
    if (cell.symbol == kFullBlock) cell.background = kNoColour;
  }
  Cell& old = cells_[static_cast<std::size_t>(y) * area_.columns + x];
  if (cell == old) return;
  old = cell;
  // Written as its twin when that needs fewer colours set.
  if (const char32_t twin = Twin(cell.symbol); twin != 0) {
    const Cell swapped{twin, cell.background, cell.foreground};
    if (ColoursToSet(swapped) < ColoursToSet(cell)) cell = swapped;
  }
  char text[64];
  if (y == cursorY_ && x > cursorX_) {
    std::snprintf(text, sizeof text, "\x1b[%dC", x - cursorX_);  // forward past unchanged cells
    out += text;
  } else if (y != cursorY_ || x != cursorX_) {
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", area_.top + y + 1, area_.left + x + 1);
    out += text;
  }
  if (depth_ == TerminalColours::Two) {
    // No colours to set: the terminal's two, the other way round in reverse video.
    const std::uint32_t reversed = cell.foreground == 0 && cell.background == 1 ? 1 : 0;
    if (!foregroundKnown_ || reversed != foreground_) out += reversed ? "\x1b[7m" : "\x1b[27m";
    foreground_ = reversed;
    foregroundKnown_ = true;
  } else {
    // Both colours in one sequence when both change.
    const bool foreground =
        cell.foreground != kNoColour && (!foregroundKnown_ || cell.foreground != foreground_);
    const bool background =
        cell.background != kNoColour && (!backgroundKnown_ || cell.background != background_);
    if (foreground || background) {
      out += "\x1b[";
      if (foreground) AppendColour(true, foreground_ = cell.foreground, out);
      if (foreground && background) out += ';';
      if (background) AppendColour(false, background_ = cell.background, out);
      out += 'm';
    }
    foregroundKnown_ = foregroundKnown_ || foreground;
    backgroundKnown_ = backgroundKnown_ || background;
  }
  AppendUtf8(cell.symbol, out);
  cursorY_ = y;
  cursorX_ = x + 1;
}

int CellGrid::ColoursToSet(const Cell& cell) const {
  if (depth_ == TerminalColours::Two) {
    const std::uint32_t reversed = cell.foreground == 0 && cell.background == 1 ? 1 : 0;
    return !foregroundKnown_ || reversed != foreground_ ? 1 : 0;
  }
  const auto needs = [](std::uint32_t colour, bool known, std::uint32_t current) {
    return colour != kNoColour && (!known || colour != current) ? 1 : 0;
  };
  return needs(cell.foreground, foregroundKnown_, foreground_) +
         needs(cell.background, backgroundKnown_, background_);
}

void CellGrid::AppendColour(bool foreground, std::uint32_t colour, std::string& out) const {
  char text[32];
  switch (depth_) {
    case TerminalColours::TrueColour:
      std::snprintf(text, sizeof text, "%d;2;%u;%u;%u", foreground ? 38 : 48, colour >> 16,
                    colour >> 8 & 0xFF, colour & 0xFF);
      break;
    case TerminalColours::Sixteen:
    case TerminalColours::Eight:
      // 30-37 and 40-47 for the first eight pens, 90-97 and 100-107 for the bright ones.
      std::snprintf(text, sizeof text, "%u",
                    (foreground ? 30 : 40) + (colour < 8 ? colour : 60 + colour - 8));
      break;
    default:
      std::snprintf(text, sizeof text, "%d;5;%u", foreground ? 38 : 48, colour);
      break;
  }
  out += text;
}

}  // namespace host::terminal
