// The terminal backend's libchafa pictures under a pseudo-terminal: the images of the pixel
// protocols decoded independently (sixel2png for sixel; the base64 payload of kitty and iTerm2,
// a PNG, read back) show the screenshot scaled to the cells' pixels, each the nearest pixel; the
// symbol art uses only the colours of the depth asked for and shows keyloop's blocks in their
// pens; auto takes what the terminal database or the terminal's answers say; a protocol asked for
// by name that the terminal cannot show is drawn all the same with one line saying so (in a
// pseudo-terminal that answers as told, and in tmux); the terminal comes back as it was after
// each. A build without libchafa refuses these ways and draws half blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_program.h"

namespace {

using namespace testing_support;
using namespace testing_support::terminal;

using Rgb = std::array<std::uint8_t, 3>;

// A decoded image: width x height colours.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
};

std::string Base64Decode(std::string_view text) {
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;  // padding
    group = group << 6 | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(group >> bits & 0xFF);
    }
  }
  return bytes;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

Picture FromPng(const std::string& path) {
  const IndexedImage image = ReadIndexedPng(path);
  Picture picture{image.width, image.height, {}};
  for (const std::uint8_t index : image.pixels) picture.pixels.push_back(image.palette[index]);
  return picture;
}

// Sixel through libsixel's decoder, then ImageMagick for the raw colours.
Picture FromSixel(const TempDir& dir, const std::string& sixel) {
  WriteText(dir.File("image.six"), sixel);
  const RunResult decoded =
      RunProgram("/usr/bin/sixel2png", {"-i", "image.six", "-o", "image.png"}, dir.Path());
  EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
  const RunResult raw = RunProgram("/usr/bin/convert",
                                   {"image.png", "-format", "%w %h\n", "-write", "info:size.txt",
                                    "-depth", "8", "rgb:image.rgb"},
                                   dir.Path());
  EXPECT_EQ(raw.exitCode, 0) << raw.err;
  Picture picture;
  std::ifstream(dir.File("size.txt")) >> picture.width >> picture.height;
  const std::vector<std::uint8_t> bytes = ReadBytes(dir.File("image.rgb"));
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    picture.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return picture;
}

// The payload of a kitty image (its chunks) or an iTerm2 image, a PNG.
Picture FromPngPayload(const TempDir& dir, const std::string& image) {
  std::string base64;
  if (image.starts_with("\x1b]1337;")) {
    base64 = image.substr(image.find(':') + 1);
  } else {
    for (std::size_t at = image.find("\x1b_G"); at != std::string::npos;
         at = image.find("\x1b_G", at + 1)) {
      const std::size_t data = image.find(';', at), end = image.find("\x1b\\", at);
      if (data < end) base64 += image.substr(data + 1, end - data - 1);
    }
  }
  WriteText(dir.File("image.png"), Base64Decode(base64));
  return FromPng(dir.File("image.png"));
}

// The last image of the output with its control strings, and the cell it was drawn at.
Image LastImage(const Screen& screen, std::string_view introducer) {
  Image last{0, 0, ""};
  for (const Image& image : screen.images) {
    if (image.data.starts_with(introducer)) {
      last = image;
    } else if (image.data.starts_with("\x1b_G") && introducer == "\x1b_Ga=T") {
      if (image.data.starts_with("\x1b_Gm=")) last.data += image.data;  // the next chunk
    }
  }
  return last;
}

TEST(TerminalPixels, ImagesShowTheScreenScaledToTheCellsPixels) {
  if (!VGA_HAVE_CHAFA) GTEST_SKIP() << "built without libchafa";
  struct Case {
    const char* way;
    std::string_view introducer;
    bool pixelsTold;  // in the terminal's size; else in its answer to the questions
    int rowsBelow;    // kept free: the cursor goes to the line below these images
    int heightStep;   // sixel images are drawn in bands of six rows
    int tolerance;    // sixel colours are percentages: one is 2.55 levels
  };
  const Case kCases[] = {
      {"sixel", "\x1bP", false, 1, 6, 2},
      {"kitty", "\x1b_Ga=T", true, 0, 1, 0},
      {"iterm", "\x1b]1337;", true, 1, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.way);
    TempDir dir;
    // 80x24 cells of 10x20 pixels.
    PtyProgram run(
        {"--video=terminal", std::string("--terminal-pixels=") + c.way, "--screenshot=shot.png"},
        dir.Path().string(),
        TerminalSetup{.pixelWidth = c.pixelsTold ? 800 : 0, .pixelHeight = c.pixelsTold ? 480 : 0});
    if (!c.pixelsTold) {
      ASSERT_TRUE(run.ReadUntil(
          [](const std::string& out) { return out.find("\x1b[c") != std::string::npos; }));
      run.Type("\x1b[6;20;10t\x1b[?62;4c");
    }
    ASSERT_TRUE(run.ReadFrames(3)) << run.output.substr(0, 300);
    run.Type("q");
    ASSERT_EQ(run.Finish(), 0);
    const Screen screen = ExpectTerminalRestored(run);
    EXPECT_EQ(screen.strayText, "");

    // The largest 4:3 picture in the pixels of the rows it may use (of whole bands for sixel),
    // centred in whole cells.
    const int rows = 24 - c.rowsBelow;
    int width = std::min(800, rows * 20 * 4 / 3), height = std::min(rows * 20, width * 3 / 4);
    height -= height % c.heightStep;
    width = std::min(width, height * 4 / 3);
    const Image image = LastImage(screen, c.introducer);
    ASSERT_FALSE(image.data.empty());
    EXPECT_EQ(image.column, 1 + (80 - (width + 9) / 10) / 2);
    EXPECT_EQ(image.row, 1 + (rows - (height + 19) / 20) / 2);
    const Picture picture =
        c.introducer == "\x1bP" ? FromSixel(dir, image.data) : FromPngPayload(dir, image.data);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(width * height));

    const IndexedImage shot = ReadIndexedPng(dir.File("shot.png"));
    int checked = 0;
    for (int y = 0; y < height; ++y) {
      const int sy = y * 200 / height;
      if (sy < 10) continue;  // keyloop's marker strip moves on after the image
      for (int x = 0; x < width; ++x, ++checked) {
        const Rgb expected = shot.palette[shot.At(x * 320 / width, sy)];
        const Rgb found = picture.pixels[static_cast<std::size_t>(y) * width + x];
        for (int k = 0; k < 3; ++k) {
          ASSERT_LE(std::abs(found[k] - expected[k]), c.tolerance)
              << "pixel " << x << "," << y << " channel " << k;
        }
      }
    }
    EXPECT_GT(checked, width * height * 9 / 10);
  }
}

TEST(TerminalPixels, SymbolsUseTheColoursOfTheirDepth) {
  if (!VGA_HAVE_CHAFA) GTEST_SKIP() << "built without libchafa";
  struct Case {
    const char* colours;
    std::set<ColourForm> forms;  // the only ways colours may be set
    int pens;                    // index into kPureBlockPens; -1 true colour, -2 two colours
  };
  const Case kCases[] = {
      {"2", {ColourForm::Reverse}, -2},
      {"8", {ColourForm::Basic8}, 0},
      {"16", {ColourForm::Basic8, ColourForm::Bright16}, 1},
      {"256", {ColourForm::Palette256}, 2},
      {"truecolor", {ColourForm::Direct}, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.colours);
    TempDir dir;
    PtyProgram run({"--video=terminal", "--terminal-pixels=symbols",
                    std::string("--colors=") + c.colours, "--frames=3"},
                   dir.Path().string(), TerminalSetup{});
    ASSERT_EQ(run.Finish(), 0);
    const Screen screen = ExpectTerminalRestored(run);
    EXPECT_EQ(screen.strayText, "");
    EXPECT_TRUE(screen.images.empty());
    ASSERT_FALSE(screen.colourForms.empty());
    for (const ColourForm form : screen.colourForms)
      EXPECT_TRUE(c.forms.count(form)) << static_cast<int>(form);
    // The middle of each solid block is one colour: a space on it, or a full block in it.
    for (int block = 0; block < 8; ++block) {
      SCOPED_TRACE("block " + std::to_string(block));
      const Cell cell = screen.cells.at(BlockCell(block));
      ASSERT_TRUE(cell.symbol == U' ' || cell.symbol == U'\u2588')
          << static_cast<std::uint32_t>(cell.symbol);
      const bool space = cell.symbol == U' ';
      if (c.pens == -2) {
        // Black and white fall on their sides for sure: light is a full block or reversed space.
        if (block == 0 || block == 7) {
          EXPECT_EQ(space == cell.reversed, block == 7);
        }
        continue;
      }
      const Colour shown = space ? cell.bottom : cell.top;
      constexpr Colour kPureBlocks[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                         0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
      EXPECT_EQ(shown,
                c.pens == -1 ? kPureBlocks[block] : kIndexed + kPureBlockPens[c.pens][block]);
    }
  }
}

TEST(TerminalPixels, AutoTakesWhatTheDatabaseOrTheTerminalSays) {
  if (!VGA_HAVE_CHAFA) GTEST_SKIP() << "built without libchafa";
  enum class Way { Kitty, Sixel, Iterm, Symbols };
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    const char* answer;  // typed when the questions came; nullptr: no answer
    bool asked;          // the environment did not tell
    Way way;
  };
  const Case kCases[] = {
      {"kitty by its TERM", {"TERM=xterm-kitty"}, nullptr, false, Way::Kitty},
      {"foot by its TERM", {"TERM=foot"}, nullptr, false, Way::Sixel},
      {"iTerm2 by TERM_PROGRAM", {"TERM_PROGRAM=iTerm.app"}, nullptr, false, Way::Iterm},
      {"an answer with sixel", {}, "\x1b[?62;4;22c", true, Way::Sixel},
      {"an answer to the kitty query", {}, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, Way::Kitty},
      {"an answer without either", {}, "\x1b[?62;22c", true, Way::Symbols},
      {"no answer at all", {}, nullptr, true, Way::Symbols},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyProgram run(
        {"--video=terminal"}, dir.Path().string(),
        TerminalSetup{.pixelWidth = 800, .pixelHeight = 480, .environment = c.environment});
    if (c.answer != nullptr) {
      ASSERT_TRUE(run.ReadUntil(
          [](const std::string& out) { return out.find("\x1b[c") != std::string::npos; }));
      // A key typed right after the answer stays the program's: it ends it.
      run.Type((std::string(c.answer) + "q").c_str());
    } else {
      ASSERT_TRUE(run.ReadFrames(2)) << "the program waits for an answer that does not come";
      run.Type("q");
    }
    ASSERT_EQ(run.Finish(), 0);
    const Screen screen = ExpectTerminalRestored(run);
    EXPECT_EQ(run.output.find("\x1b[c") != std::string::npos, c.asked);
    const auto drew = [&](std::string_view introducer) {
      return std::any_of(screen.images.begin(), screen.images.end(),
                         [&](const Image& i) { return i.data.starts_with(introducer); });
    };
    EXPECT_EQ(drew("\x1b_Ga=T"), c.way == Way::Kitty);
    EXPECT_EQ(drew("\x1bP"), c.way == Way::Sixel);
    EXPECT_EQ(drew("\x1b]1337;"), c.way == Way::Iterm);
    EXPECT_EQ(!screen.cellsPerFrame.empty() && screen.cellsPerFrame[0] > 0, c.way == Way::Symbols);
  }
}

TEST(TerminalPixels, TheFrameLoopNeverWaitsForTheDrawing) {
  if (!VGA_HAVE_CHAFA) GTEST_SKIP() << "built without libchafa";
  // A sixel image of 5333x4000 pixels takes a good while to encode, on any machine; a loop that
  // waited for it would run about one frame an update, one that does not runs many.
  TempDir dir;
  PtyProgram run(
      {"--video=terminal", "--terminal-pixels=sixel", "--seconds=1"}, dir.Path().string(),
      TerminalSetup{.columns = 300, .rows = 101, .pixelWidth = 6000, .pixelHeight = 4040});
  ASSERT_EQ(run.Finish(), 0);
  const Screen screen = ExpectTerminalRestored(run);
  unsigned long frames = 0;
  const std::size_t said = screen.textAfter.rfind("keyloop: ", screen.textAfter.find(" frames"));
  ASSERT_NE(said, std::string::npos) << screen.textAfter;
  ASSERT_EQ(std::sscanf(screen.textAfter.c_str() + said, "keyloop: %lu frames", &frames), 1);
  const std::size_t updates = screen.cellsPerFrame.size();
  ASSERT_GE(updates, 1u);
  EXPECT_GT(frames, 5 * updates) << updates << " updates";
}

// The one line a pixel protocol asked for by name gets where the terminal cannot show it.
std::string WarningFor(const std::string& way) {
  return "keyloop: --terminal-pixels=" + way + ": ";
}

TEST(TerminalPixels, AWayTheTerminalCannotShowIsUsedAsAskedWithOneLineSayingSo) {
  if (!VGA_HAVE_CHAFA) GTEST_SKIP() << "built without libchafa";
  struct Case {
    const char* what;
    const char* way;
    std::vector<std::string> environment;
    const char* answer;   // typed when the questions came; nullptr: none comes
    const char* warning;  // what the line says why, or nullptr for no line
  };
  const Case kCases[] = {
      {"sixel, answered with it", "sixel", {}, "\x1b[?62;4;22c", nullptr},
      {"sixel, answered without it",
       "sixel",
       {},
       "\x1b[?62;22c",
       "the terminal lists no sixel graphics in its device attributes"},
      {"sixel, no answer", "sixel", {}, nullptr, nullptr},
      {"kitty, its query answered", "kitty", {}, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", nullptr},
      {"kitty, only the attributes answered",
       "kitty",
       {},
       "\x1b[?62;22c",
       "the terminal does not answer the kitty graphics query"},
      {"iTerm2 images in tmux",
       "iterm",
       {"TMUX=/tmp/tmux-0/default,1,0"},
       nullptr,
       "tmux passes no iTerm2 images on"},
      {"iTerm2 images elsewhere", "iterm", {}, nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyProgram run(
        {"--video=terminal", std::string("--terminal-pixels=") + c.way}, dir.Path().string(),
        TerminalSetup{.pixelWidth = 800, .pixelHeight = 480, .environment = c.environment});
    if (c.answer != nullptr) {
      ASSERT_TRUE(run.ReadUntil(
          [](const std::string& out) { return out.find("\x1b[c") != std::string::npos; }));
      run.Type(c.answer);
    }
    ASSERT_TRUE(run.ReadFrames(2));
    run.Type("q");
    ASSERT_EQ(run.Finish(), 0);
    const Screen screen = ExpectTerminalRestored(run);
    // The way asked for is the way drawn, whatever the line says.
    const std::string_view introducer = std::string_view(c.way) == "sixel"   ? "\x1bP"
                                        : std::string_view(c.way) == "kitty" ? "\x1b_Ga=T"
                                                                             : "\x1b]1337;";
    EXPECT_TRUE(std::any_of(screen.images.begin(), screen.images.end(),
                            [&](const Image& i) { return i.data.starts_with(introducer); }));
    const std::size_t line = screen.textAfter.find(WarningFor(c.way));
    if (c.warning == nullptr) {
      EXPECT_EQ(line, std::string::npos) << screen.textAfter;
      continue;
    }
    ASSERT_NE(line, std::string::npos) << screen.textAfter;
    EXPECT_EQ(screen.textAfter.find(WarningFor(c.way), line + 1), std::string::npos);
    EXPECT_EQ(screen.textAfter.substr(line + WarningFor(c.way).size(), std::strlen(c.warning)),
              c.warning);
    // While the picture is up, the status line below it says so too (as much as its width holds).
    EXPECT_LT(run.output.find(WarningFor(c.way)), run.output.find(kLeaveScreen));
  }
}

TEST(TerminalPixels, InTmuxAPixelProtocolAskedForGetsOneLineAtTheStart) {
  if (!VGA_HAVE_CHAFA) GTEST_SKIP() << "built without libchafa";
  if (::access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  // tmux answers the questions itself: no sixel graphics, no kitty graphics; it passes no iTerm2
  // images on. Half blocks and symbols it shows, and auto takes symbols.
  struct Case {
    const char* way;
    bool warned;
  };
  constexpr Case kCases[] = {{"sixel", true}, {"kitty", true},    {"iterm", true},
                             {"auto", false}, {"symbols", false}, {"halfblocks", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.way);
    TempDir dir;
    const std::string socket = dir.File("tmux.socket");
    const auto tmux = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"-S", socket});
      return RunProgram("/usr/bin/tmux", args, dir.Path().string());
    };
    // Standard error to a file: the line as it is written, while the picture is up.
    const std::string command = "cd '" + dir.Path().string() + "' && '" + BinPath("keyloop") +
                                "' --video=terminal --terminal-pixels=" + c.way +
                                " 2>err.txt; echo $? >exit.txt";
    ASSERT_EQ(tmux({"new-session", "-d", "-x", "100", "-y", "30", command}).exitCode, 0);
    const auto said = [&] {
      std::ifstream file(dir.File("err.txt"));
      return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // Running: its message in graphics comes before its first frame.
    for (int i = 0; i < 200 && said().find("message while in graphics") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string pane = tmux({"capture-pane", "-p"}).out;
    const std::string err = said();
    tmux({"send-keys", "q"});
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.File("exit.txt")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tmux({"kill-server"});
    int code = -1;
    std::ifstream(dir.File("exit.txt")) >> code;
    EXPECT_EQ(code, 0);  // the run went on as asked, and ended on its key
    const std::size_t line = err.find(WarningFor(c.way));
    EXPECT_EQ(line != std::string::npos, c.warned) << err;
    if (line != std::string::npos) {
      EXPECT_EQ(err.find('\n', line), err.size() - 1) << err;  // one line, the last so far
      EXPECT_NE(pane.find(WarningFor(c.way)), std::string::npos) << pane;
    }
  }
}

TEST(TerminalPixels, ABuildWithoutLibchafaDrawsHalfBlocksAndRefusesTheOtherWays) {
  if (VGA_HAVE_CHAFA) GTEST_SKIP() << "built with libchafa";
  for (const char* way : {"kitty", "sixel", "iterm", "symbols"}) {
    SCOPED_TRACE(way);
    TempDir dir;
    PtyProgram run({"--video=terminal", std::string("--terminal-pixels=") + way},
                   dir.Path().string(), TerminalSetup{});
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_NE(run.output.find(std::string("--terminal-pixels=") + way + " needs libchafa"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  }
  TempDir dir;
  PtyProgram run({"--video=terminal", "--frames=2"}, dir.Path().string(),
                 TerminalSetup{.environment = {"TERM=xterm-kitty"}});
  ASSERT_EQ(run.Finish(), 0);
  const Screen screen = ExpectTerminalRestored(run);
  ASSERT_FALSE(screen.cellsPerFrame.empty());
  EXPECT_EQ(screen.cellsPerFrame[0], 64 * 24);
  EXPECT_TRUE(screen.images.empty());
  for (const auto& [at, cell] : screen.cells) ASSERT_EQ(cell.symbol, kHalfBlock);
}

}  // namespace
