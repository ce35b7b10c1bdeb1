// The terminal database and the symbol art of libchafa; see terminal_chafa.h. The choices are
// those of chafa's own tool: the colour depth from the colour sequences the database gives the
// terminal (the 240 colours of the 256-colour palette that no theme redefines), its default
// symbols (blocks, borders and space, no wide ones, and no inverted ones: the colours, or with
// two colours reverse video, stand in for them), no dithering.
#include <chafa.h>

#include <string_view>
#include <vector>

#include "host/lazy_library.h"
#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_chafa.h"

namespace host::terminal {
namespace {

bool HaveAll(const ChafaTermInfo* info, std::initializer_list<ChafaTermSeq> sequences) {
  for (const ChafaTermSeq seq : sequences)
    if (!chafa_term_info_have_seq(info, seq)) return false;
  return true;
}

ChafaCanvasMode CanvasMode(TerminalColours depth) {
  switch (depth) {
    case TerminalColours::Two:
      return CHAFA_CANVAS_MODE_FGBG_BGFG;
    case TerminalColours::Eight:
      return CHAFA_CANVAS_MODE_INDEXED_8;
    case TerminalColours::Sixteen:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case TerminalColours::Palette256:
      return CHAFA_CANVAS_MODE_INDEXED_240;
    default:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
  }
}

class Symbols final : public Picture {
 public:
  explicit Symbols(TerminalColours depth) : depth_(depth) {}
  ~Symbols() override { Release(); }
  Symbols(const Symbols&) = delete;
  Symbols& operator=(const Symbols&) = delete;

  Area Place(const Area& available, CellPixels) override {
    const Area area = FitFourThree(available, {1, 2});
    Release();
    grid_.Place(area, depth_);
    copy_.Forget();
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                              CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_INVERTED));
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, area.columns, area.rows);
    chafa_canvas_config_set_canvas_mode(config, CanvasMode(depth_));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    return area;
  }

  void Draw(const Frame& frame, std::string& out) override {
    if (copy_.Matches(frame)) return;
    copy_.Take(frame);
    const pc::dac::Colours8 shown = pc::dac::Expanded(*frame.colours);
    for (int i = 0; i < pc::vga::kPixels; ++i) {
      const pc::dac::Colour8 c = shown[frame.pixels[i]];
      rgb_[3 * i] = c.red;
      rgb_[3 * i + 1] = c.green;
      rgb_[3 * i + 2] = c.blue;
    }
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGB8, rgb_.data(), pc::vga::kWidth,
                                 pc::vga::kHeight, pc::vga::kWidth * 3);
    grid_.BeginFrame();
    const Area& area = grid_.Where();
    for (int y = 0; y < area.rows; ++y) {
      for (int x = 0; x < area.columns; ++x) grid_.Set(x, y, CellAt(x, y), out);
    }
  }

 private:
  Cell CellAt(int x, int y) const {
    gint foreground = 0, background = 0;
    chafa_canvas_get_raw_colors_at(canvas_, x, y, &foreground, &background);
    const char32_t symbol = chafa_canvas_get_char_at(canvas_, x, y);
    // With two colours a cell is in the terminal's foreground over its background (-1), or the
    // other way round.
    if (depth_ == TerminalColours::Two)
      return background < 0 ? Cell{symbol, 1, 0} : Cell{symbol, 0, 1};
    const auto colour = [](gint c) { return c < 0 ? kNoColour : static_cast<std::uint32_t>(c); };
    return {symbol, colour(foreground), colour(background)};
  }

  void Release() {
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
    canvas_ = nullptr;
  }

  TerminalColours depth_;
  CellGrid grid_;
  FrameCopy copy_;
  ChafaCanvas* canvas_ = nullptr;
  std::vector<std::uint8_t> rgb_ = std::vector<std::uint8_t>(pc::vga::kPixels * 3);
};

}  // namespace

// Built with it, and libchafa open (it is loaded here, when the terminal first asks).
bool ChafaBuilt() {
  return lazy::ChafaLoads();
}

TerminalTraits TraitsFromEnvironment() {
  gchar** environment = g_get_environ();
  // "24bit" is COLORTERM's other spelling of "truecolor", which the database does not know.
  const gchar* colourTerm = g_environ_getenv(environment, "COLORTERM");
  if (colourTerm != nullptr && std::string_view(colourTerm) == "24bit")
    environment = g_environ_setenv(environment, "COLORTERM", "truecolor", TRUE);
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  g_strfreev(environment);

  TerminalTraits traits;
  traits.kitty = HaveAll(info, {CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1});
  traits.sixel = HaveAll(info, {CHAFA_TERM_SEQ_BEGIN_SIXELS, CHAFA_TERM_SEQ_END_SIXELS});
  traits.iterm =
      HaveAll(info, {CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE, CHAFA_TERM_SEQ_END_ITERM2_IMAGE});
  if (HaveAll(info, {CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT,
                     CHAFA_TERM_SEQ_SET_COLOR_BG_DIRECT}))
    traits.colours = TerminalColours::TrueColour;
  else if (HaveAll(info, {CHAFA_TERM_SEQ_SET_COLOR_FGBG_256, CHAFA_TERM_SEQ_SET_COLOR_FG_256,
                          CHAFA_TERM_SEQ_SET_COLOR_BG_256}))
    traits.colours = TerminalColours::Palette256;
  else if (HaveAll(info, {CHAFA_TERM_SEQ_SET_COLOR_FGBG_16, CHAFA_TERM_SEQ_SET_COLOR_FG_16,
                          CHAFA_TERM_SEQ_SET_COLOR_BG_16}))
    traits.colours = TerminalColours::Sixteen;
  else if (HaveAll(info, {CHAFA_TERM_SEQ_SET_COLOR_FGBG_8, CHAFA_TERM_SEQ_SET_COLOR_FG_8,
                          CHAFA_TERM_SEQ_SET_COLOR_BG_8}))
    traits.colours = TerminalColours::Eight;
  else
    traits.colours = TerminalColours::Two;
  chafa_term_info_unref(info);
  return traits;
}

std::unique_ptr<Picture> MakeSymbols(TerminalColours depth) {
  return std::make_unique<Symbols>(depth);
}

}  // namespace host::terminal
