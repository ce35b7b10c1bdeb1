// The half-block picture; see terminal_picture.h. Each pixel of a cell is the rounded average of
// the screen pixels it covers. Fewer cells than screen pixels average a span each; more repeat a
// pixel, so a terminal of any size reads nothing beyond the picture. With two colours each half is
// the terminal's foreground or background, whichever is nearer in brightness.
#include <algorithm>
#include <vector>

#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_picture.h"

namespace host::terminal {
namespace {

constexpr char32_t kLowerHalfBlock = U'\u2584';

// The screen pixels [first, end) that one of `count` picture pixels shows: never empty and always
// inside [0, source).
struct Span {
  int first, end;
};
std::vector<Span> SourceSpans(int count, int source) {
  std::vector<Span> spans(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int first = i * source / count;  // i < count, so first < source
    spans[static_cast<std::size_t>(i)] = {first, std::max((i + 1) * source / count, first + 1)};
  }
  return spans;
}

bool Light(std::uint32_t rgb) {
  const unsigned r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return r * 299 + g * 587 + b * 114 >= 128 * 1000;
}

class HalfBlocks final : public Picture {
 public:
  explicit HalfBlocks(TerminalColours depth) : depth_(depth) {}

  Area Place(const Area& available, CellPixels) override {
    const Area area = FitFourThree(available, {1, 2});
    grid_.Place(area, depth_);
    columnSpans_ = SourceSpans(area.columns, pc::vga::kWidth);
    rowSpans_ = SourceSpans(area.rows * 2, pc::vga::kHeight);
    return area;
  }

  void Draw(const Frame& frame, std::string& out) override {
    shown_ = pc::dac::Expanded(*frame.colours);
    grid_.BeginFrame();
    const Area& area = grid_.Where();
    for (int cy = 0; cy < area.rows; ++cy) {
      for (int cx = 0; cx < area.columns; ++cx)
        grid_.Set(cx, cy, CellOf(Average(frame, cx, 2 * cy), Average(frame, cx, 2 * cy + 1)), out);
    }
  }

 private:
  // 0xRRGGBB
  std::uint32_t Average(const Frame& frame, int px, int py) const {
    const Span columns = columnSpans_[static_cast<std::size_t>(px)];
    const Span rows = rowSpans_[static_cast<std::size_t>(py)];
    unsigned r = 0, g = 0, b = 0, n = 0;
    for (int y = rows.first; y < rows.end; ++y) {
      const std::uint8_t* row = frame.pixels + y * pc::vga::kWidth;
      for (int x = columns.first; x < columns.end; ++x) {
        const pc::dac::Colour8 c = shown_[row[x]];
        r += c.red;
        g += c.green;
        b += c.blue;
        ++n;
      }
    }
    return (r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n;
  }

  Cell CellOf(std::uint32_t top, std::uint32_t bottom) const {
    const auto pen = [&](std::uint32_t rgb) -> std::uint32_t {
      const auto r = static_cast<std::uint8_t>(rgb >> 16);
      const auto g = static_cast<std::uint8_t>(rgb >> 8);
      const auto b = static_cast<std::uint8_t>(rgb);
      switch (depth_) {
        case TerminalColours::Eight:
          return PenOf(8, r, g, b);
        case TerminalColours::Sixteen:
          return PenOf(16, r, g, b);
        case TerminalColours::Palette256:
          return Pen256(r, g, b);
        default:
          return rgb;
      }
    };
    if (depth_ == TerminalColours::Two) {
      const bool upper = Light(top), lower = Light(bottom);
      const char32_t symbol =
          upper ? (lower ? kFullBlock : kUpperHalfBlock) : (lower ? kLowerHalfBlock : U' ');
      return {symbol, 1, 0};
    }
    return {kUpperHalfBlock, pen(top), pen(bottom)};
  }

  TerminalColours depth_;
  CellGrid grid_;
  std::vector<Span> columnSpans_, rowSpans_;
  pc::dac::Colours8 shown_{};  // the frame's colours
};

}  // namespace

std::unique_ptr<Picture> MakeHalfBlocks(TerminalColours depth) {
  return std::make_unique<HalfBlocks>(depth);
}

}  // namespace host::terminal
