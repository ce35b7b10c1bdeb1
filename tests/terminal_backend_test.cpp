// The terminal backend under a pseudo-terminal: the output, parsed back the way a terminal
// reads it, shows the expected colours of keyloop's picture; only changed cells are rewritten,
// each frame in synchronized-output brackets; a resize is followed; the text the program prints
// survives; and the terminal settings (stty -g) come back after every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/digest_lines.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_program.h"

namespace {

using namespace testing_support;
using namespace testing_support::terminal;

// The cell colours a terminal of the given size should show for a screenshot: the picture
// fitted in 4:3, each half cell the rounded average of the screen pixels it covers (one pixel,
// repeated, where the terminal has more cells than the picture has pixels).
Colour Average(const IndexedImage& shot, int x0, int x1, int y0, int y1) {
  unsigned sum[3] = {0, 0, 0}, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n)
      for (int k = 0; k < 3; ++k) sum[k] += shot.palette[shot.At(x, y)][k];
  Colour c = 0;
  for (int k = 0; k < 3; ++k) c = c << 8 | (sum[k] + n / 2) / n;
  return c;
}

void ExpectPicture(const Screen& screen, const IndexedImage& shot, int columns, int rows) {
  const int width = std::max(1, std::min(columns, rows * 8 / 3));
  const int height = std::max(1, std::min(rows, width * 3 / 8));
  const int left = (columns - width) / 2, top = (rows - height) / 2;
  const auto start = [](int i, int count, int source) { return i * source / count; };
  const auto end = [&](int i, int count, int source) {
    return std::max(start(i + 1, count, source), start(i, count, source) + 1);
  };
  int checked = 0;
  for (int cy = 0; cy < height; ++cy) {
    const int y0 = start(2 * cy, 2 * height, 200), y1 = end(2 * cy, 2 * height, 200);
    const int y2 = end(2 * cy + 1, 2 * height, 200);
    if (y0 < 10) continue;  // keyloop's marker strip moves on after the screenshot
    for (int cx = 0; cx < width; ++cx) {
      const int x0 = start(cx, width, 320), x1 = end(cx, width, 320);
      const Cell expected{Average(shot, x0, x1, y0, y1),
                          Average(shot, x0, x1, start(2 * cy + 1, 2 * height, 200), y2)};
      const auto found = screen.cells.find({top + cy + 1, left + cx + 1});
      ASSERT_NE(found, screen.cells.end()) << "cell " << cx << "," << cy;
      ASSERT_EQ(found->second, expected) << "cell " << cx << "," << cy;
      ++checked;
    }
  }
  EXPECT_GE(checked, width * (height - height / 20 - 1));  // all but the strip's rows
}

TEST(TerminalBackend, DrawsThePictureAndRestoresTheTerminalAfterAKey) {
  TempDir dir;
  std::vector<std::string> args{"--video=terminal", "--terminal-pixels=halfblocks",
                                "--colors=truecolor", "--screenshot=shot.png"};
  if (VGA_HAVE_GIFLIB) args.push_back("--record=run.gif");  // recording works with this backend too
  // Timed from before the program starts: its first frame comes later, and a reader held up by
  // a busy machine only makes the time longer, never shorter.
  const auto started = Clock::now();
  PtyProgram run(args, dir.Path().string(), nullptr);
  ASSERT_TRUE(run.ReadFrames(2)) << run.output;
  const std::string settingsDuring = run.SettingsNow();
  ASSERT_TRUE(run.ReadFrames(12));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  run.Type("q");
  ASSERT_EQ(run.Finish(), 0) << run.output;

  EXPECT_NE(settingsDuring, run.settingsBefore) << "input was never made raw";
  EXPECT_EQ(run.settingsAfter, run.settingsBefore);

  Screen screen;
  screen.Parse(run.output);
  ExpectPicture(screen, ReadIndexedPng(dir.File("shot.png")), 80, 24);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursorHidden);
  // Every frame is closed before the next one opens (leaving also closes one, to be safe).
  for (std::size_t at = run.output.find(kFrameStart); at != std::string::npos;) {
    const std::size_t end = run.output.find(kFrameEnd, at);
    const std::size_t next = run.output.find(kFrameStart, at + 1);
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(end, next);
    at = next;
  }
  // The first frame draws all 64x24 cells; later ones only the marker strip's two rows.
  ASSERT_GE(screen.cellsPerFrame.size(), 3u);
  EXPECT_EQ(screen.cellsPerFrame[0], 64 * 24);
  for (std::size_t f = 1; f < screen.cellsPerFrame.size(); ++f)
    EXPECT_LE(screen.cellsPerFrame[f], 2 * 64) << "frame " << f;
  // About 30 updates a second at most: the eleven intervals up to the twelfth frame take at least
  // 0.33 s.
  EXPECT_GE(seconds, 11 * 0.030);
  EXPECT_EQ(screen.strayText, "");
  EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
  EXPECT_NE(screen.textAfter.find(" frames"), std::string::npos);
  if (VGA_HAVE_GIFLIB) {
    EXPECT_GT(ReadBytes(dir.File("run.gif")).size(), 6u);
  }
}

TEST(TerminalBackend, ColourDepthFromTheOptionOrTheEnvironment) {
  enum class Depth { Two, Eight, Sixteen, Palette256, TrueColour };
  struct Case {
    const char* option;  // nullptr: none
    const char* colourTerm;
    const char* term;
    Depth depth;
  };
  // Without an option the terminal database of libchafa decides, else COLORTERM: true colour or
  // the 256 colours.
  constexpr Depth kLinuxConsole = VGA_HAVE_CHAFA ? Depth::Sixteen : Depth::Palette256;
  constexpr Case kCases[] = {
      {nullptr, nullptr, "TERM=xterm", Depth::Palette256},
      {nullptr, "truecolor", "TERM=xterm", Depth::TrueColour},
      {nullptr, "24bit", "TERM=xterm", Depth::TrueColour},
      {nullptr, nullptr, "TERM=linux", kLinuxConsole},
      {"--colors=256", "truecolor", "TERM=xterm", Depth::Palette256},
      {"--colors=truecolor", nullptr, "TERM=xterm", Depth::TrueColour},
      {"--colors=16", "truecolor", "TERM=xterm", Depth::Sixteen},
      {"--colors=8", nullptr, "TERM=xterm", Depth::Eight},
      {"--colors=2", nullptr, "TERM=xterm", Depth::Two},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "-") + " " +
                 (c.colourTerm ? c.colourTerm : "-") + " " + c.term);
    TempDir dir;
    std::vector<std::string> args{"--video=terminal", "--terminal-pixels=halfblocks", "--frames=3",
                                  "--screenshot=shot.png"};
    if (c.option != nullptr) args.push_back(c.option);
    PtyProgram run(args, dir.Path().string(),
                   TerminalSetup{.colourTerm = c.colourTerm, .environment = {c.term}});
    ASSERT_EQ(run.Finish(), 0) << run.output;
    Screen screen;
    screen.Parse(run.output);
    const IndexedImage shot = ReadIndexedPng(dir.File("shot.png"));
    if (c.depth == Depth::TrueColour) {
      ExpectPicture(screen, shot, 80, 24);
      continue;
    }
    const std::set<ColourForm> forms[] = {{ColourForm::Reverse},
                                          {ColourForm::Basic8},
                                          {ColourForm::Basic8, ColourForm::Bright16},
                                          {ColourForm::Palette256}};
    const std::set<ColourForm>& allowed = forms[static_cast<int>(c.depth)];
    for (const ColourForm form : screen.colourForms) EXPECT_TRUE(allowed.count(form));
    for (int block = 0; block < 8; ++block) {
      const Cell cell = screen.cells.at(BlockCell(block));
      if (c.depth == Depth::Two) {
        // Only black and white are sure to fall on a side: light is a full block, or a space in
        // reverse video.
        ASSERT_TRUE(cell.symbol == U' ' || cell.symbol == U'\u2588');
        if (block == 0 || block == 7) {
          EXPECT_EQ((cell.symbol == U'\u2588') != cell.reversed, block == 7);
        }
        continue;
      }
      const Colour expected = kIndexed + kPureBlockPens[static_cast<int>(c.depth) - 1][block];
      EXPECT_EQ(cell.top, expected) << "block " << block;
      EXPECT_EQ(cell.bottom, expected) << "block " << block;
    }
  }
}

TEST(TerminalBackend, AnErrorExitRestoresTheTerminalAndKeepsItsMessage) {
  TempDir dir;
  PtyProgram run({"--video=terminal"}, dir.Path().string(), nullptr, 80, 24, true);
  EXPECT_EQ(run.Finish(), 101);
  const Screen screen = ExpectTerminalRestored(run);
  EXPECT_EQ(screen.strayText, "");
  EXPECT_NE(screen.textAfter.find("Runtime error 101: keyloop was asked to fail"),
            std::string::npos)
      << screen.textAfter;
}

TEST(TerminalBackend, ControlKeysAreKeysToo) {
  // Ctrl-C through the terminal's signal, keys that send escape sequences, and Escape on its
  // own. (Ctrl-Z stops the program as a job: see StopAndContinueAsAJob.)
  for (const char* typed : {"\x03", "\x1b[A", "\x1b[6~", "\x1b"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(typed)));
    TempDir dir;
    PtyProgram run({"--video=terminal"}, dir.Path().string(), nullptr);
    ASSERT_TRUE(run.ReadFrames(1));
    run.Type(typed);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  }
}

TEST(TerminalBackend, CtrlSPausesAndF8DrawsOneFrameAtATime) {
  // On the virtual clock one frame's worth of time is exactly T: every frame, stepped or not,
  // is 3 ticks after the one before it, and none is drawn while paused.
  TempDir dir;
  const std::string digest = dir.File("d.txt");
  PtyProgram run({"--video=terminal", "--terminal-pixels=halfblocks", "--ticks-per-frame=3",
                  "--frame-digest=d.txt"},
                 dir.Path().string(), nullptr);
  ASSERT_TRUE(run.ReadFrames(3));
  const auto frames = [&digest] { return ReadDigestLines(digest).size(); };
  const auto readFor = [&run](double seconds) {
    run.ReadUntil([](const std::string&) { return false; }, seconds);
  };
  const std::string paused = "keyloop: paused; Pause or Ctrl-S goes on, F8 draws one more frame";
  run.Type("\x13");  // Ctrl-S
  ASSERT_TRUE(run.ReadUntil([&](const std::string& out) {
    return out.find(paused) != std::string::npos;
  })) << "no status line said it was paused";
  const std::size_t held = frames();
  readFor(1.0);
  EXPECT_EQ(frames(), held) << "frames were drawn while paused";
  for (std::size_t step = 1; step <= 3; ++step) {
    run.Type("\x1b[19~");  // F8
    run.ReadUntil([&](const std::string&) { return frames() >= held + step; }, 10);
    readFor(0.3);
    EXPECT_EQ(frames(), held + step) << "one frame a step";
  }
  run.Type("\x13");
  ASSERT_TRUE(run.ReadUntil([&](const std::string&) { return frames() >= held + 10; }))
      << "it did not go on";
  run.Type("q");
  ASSERT_EQ(run.Finish(), 0) << run.output;
  EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  const std::vector<DigestLine> lines = ReadDigestLines(digest);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].frame, i + 1);
    EXPECT_EQ(lines[i].ticks, 3 * i) << "frame " << i + 1;
  }
  // Besides the picture, the terminal was shown only the status line (the parse keeps its
  // letters, without the blanks).
  Screen screen;
  screen.Parse(run.output);
  std::string stray = screen.strayText;
  std::string line = paused;
  std::erase(line, ' ');
  for (std::size_t at; (at = stray.find(line)) != std::string::npos;) stray.erase(at, line.size());
  EXPECT_EQ(stray, "");
}

TEST(TerminalBackend, ATerminalGoesAtTheVgasPaceUnlessLifted) {
  // 71 frames at 70 a second take a second at least; lifted, they take a few milliseconds.
  for (const bool lifted : {false, true}) {
    SCOPED_TRACE(lifted ? "--max-fps=0" : "the pace");
    TempDir dir;
    std::vector<std::string> args{"--video=terminal", "--terminal-pixels=halfblocks",
                                  "--frames=71"};
    if (lifted) args.push_back("--max-fps=0");
    const auto started = Clock::now();
    PtyProgram run(args, dir.Path().string(), nullptr);
    ASSERT_EQ(run.Finish(), 0) << run.output;
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (lifted) {
      EXPECT_LT(seconds, 0.9);
    } else {
      EXPECT_GE(seconds, 70 / 70.0 * 0.97);
    }
  }
}

TEST(TerminalBackend, PausedInTmuxAsAPersonSeesIt) {
  if (::access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string socket = dir.File("tmux.socket");
  const auto tmux = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", socket});
    return RunProgram("/usr/bin/tmux", args, dir.Path().string());
  };
  const std::string command = "cd '" + dir.Path().string() + "' && '" + BinPath("keyloop") +
                              "' --video=terminal --terminal-pixels=halfblocks "
                              "--frame-digest=d.txt; echo $? > exit.txt";
  ASSERT_EQ(tmux({"new-session", "-d", "-x", "80", "-y", "24", command}).exitCode, 0);
  const auto screenShows = [&](const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (tmux({"capture-pane", "-p"}).out.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  tmux({"send-keys", "C-s"});
  EXPECT_TRUE(screenShows("keyloop: paused; Pause or Ctrl-S goes on"))
      << tmux({"capture-pane", "-p"}).out;
  const std::size_t held = ReadDigestLines(dir.File("d.txt")).size();
  tmux({"send-keys", "F8"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ReadDigestLines(dir.File("d.txt")).size(), held + 1);
  tmux({"send-keys", "C-s"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux({"capture-pane", "-p"}).out.find("paused"), std::string::npos)
      << "the status line went when it went on";
  tmux({"send-keys", "q"});
  for (int i = 0; i < 200 && !std::filesystem::exists(dir.File("exit.txt")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  tmux({"kill-server"});
  std::ifstream exitCode(dir.File("exit.txt"));
  int code = -1;
  exitCode >> code;
  EXPECT_EQ(code, 0);
}

TEST(TerminalBackend, AutoChoosesTheTerminalWhenThereIsNoDisplay) {
  TempDir dir;
  PtyProgram run({"--frames=2"}, dir.Path().string(), nullptr);
  ASSERT_EQ(run.Finish(), 0) << run.output;
  EXPECT_NE(run.output.find("keyloop: 2 frames, video terminal"), std::string::npos);
}

TEST(TerminalBackend, FollowsAResize) {
  TempDir dir;
  PtyProgram run({"--video=terminal", "--terminal-pixels=halfblocks", "--colors=truecolor",
                  "--screenshot=shot.png"},
                 dir.Path().string(), nullptr);
  ASSERT_TRUE(run.ReadFrames(2));
  run.Resize(100, 30);
  const std::size_t seen = run.output.size();
  // A full redraw at the new size: 80x30 cells.
  ASSERT_TRUE(run.ReadUntil([&](const std::string& out) {
    Screen s;
    s.Parse(out.substr(seen));
    return std::any_of(s.cellsPerFrame.begin(), s.cellsPerFrame.end(),
                       [](int n) { return n == 80 * 30; });
  }));
  run.Type(" ");
  ASSERT_EQ(run.Finish(), 0);
  Screen screen;
  screen.Parse(run.output.substr(seen));
  ExpectPicture(screen, ReadIndexedPng(dir.File("shot.png")), 100, 30);
}

TEST(TerminalBackend, AnyTerminalSizeShowsThePictureAndNothingBeyondIt) {
  // The picture is 320x100 cells at its own size: terminals on both sides of it, in either
  // direction, down to a single cell and up to a very large window.
  struct Case {
    int columns, rows;
  };
  constexpr Case kCases[] = {{1, 1},     {2, 1},     {1, 2},    {3, 2},     {80, 24},   {269, 100},
                             {270, 101}, {300, 110}, {320, 99}, {320, 100}, {320, 121}, {321, 101},
                             {640, 240}, {1000, 1},  {1, 500},  {1000, 500}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    TempDir dir;
    PtyProgram run({"--video=terminal", "--terminal-pixels=halfblocks", "--colors=truecolor",
                    "--frames=2", "--screenshot=shot.png"},
                   dir.Path().string(), nullptr, c.columns, c.rows);
    ASSERT_EQ(run.Finish(), 0) << run.output.substr(run.output.size() -
                                                    std::min<std::size_t>(run.output.size(), 2000));
    Screen screen;
    screen.Parse(run.output);
    ASSERT_FALSE(screen.cells.empty());
    for (const auto& [at, cell] : screen.cells) {
      ASSERT_GE(at.first, 1);
      ASSERT_LE(at.first, c.rows);
      ASSERT_GE(at.second, 1);
      ASSERT_LE(at.second, c.columns);
    }
    ExpectPicture(screen, ReadIndexedPng(dir.File("shot.png")), c.columns, c.rows);
    EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  }
}

TEST(TerminalBackend, StopAndContinueAsAJob) {
  // Stopped by SIGTSTP from the shell or by Ctrl-Z; then continued in the foreground (fg) or,
  // first, in the background (kill -CONT); ended by a key or by --seconds, in the background too.
  enum class Stop { Signal, CtrlZ };
  enum class End { Key, Seconds };
  struct Case {
    const char* name;
    Stop stop;
    const char* continues;  // 'f': fg, 'c': kill -CONT while the shell keeps the terminal
    End end;
  };
  constexpr Case kCases[] = {
      {"SIGTSTP, fg, a key", Stop::Signal, "f", End::Key},
      {"Ctrl-Z, fg, --seconds", Stop::CtrlZ, "f", End::Seconds},
      {"SIGTSTP, kill -CONT, fg, a key", Stop::Signal, "cf", End::Key},
      {"Ctrl-Z, kill -CONT, --seconds in the background", Stop::CtrlZ, "c", End::Seconds},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args{"--video=terminal", "--terminal-pixels=halfblocks",
                                  "--colors=truecolor"};
    if (c.end == End::Seconds) args.push_back("--seconds=3");
    PtyProgram run(args, dir.Path().string(), nullptr, 80, 24, false, Session::ShellJob);
    ASSERT_TRUE(run.ReadFrames(2)) << run.output;
    const std::string raw = run.SettingsNow();
    ASSERT_NE(raw, run.settingsBefore);

    std::size_t seen = run.output.size();
    if (c.stop == Stop::Signal)
      ::kill(run.Job(), SIGTSTP);
    else
      run.Type("\x1a");
    ASSERT_TRUE(run.WaitForStop());
    // Stopped: the terminal is as it was before the program, on the normal screen.
    EXPECT_EQ(run.SettingsNow(), run.settingsBefore);
    Screen stopped;
    stopped.Parse(run.output);
    EXPECT_FALSE(stopped.alternate);
    EXPECT_FALSE(stopped.cursorHidden);

    for (const char* step = c.continues; *step != '\0'; ++step) {
      seen = run.output.size();
      if (*step == 'c') {
        run.ContinueInBackground();
        // It runs on without stopping again and leaves the shell's terminal alone.
        EXPECT_TRUE(run.RunsWithoutStopping(0.6));
        EXPECT_EQ(run.output.find(kFrameStart, seen), std::string::npos);
        EXPECT_EQ(run.SettingsNow(), run.settingsBefore);
        continue;
      }
      run.Foreground();
      // Raw input and the alternate screen again, and the whole picture redrawn.
      ASSERT_TRUE(run.ReadUntil([&](const std::string& out) {
        Screen s;
        s.Parse(out.substr(seen));
        return s.alternate && std::find(s.cellsPerFrame.begin(), s.cellsPerFrame.end(), 64 * 24) !=
                                  s.cellsPerFrame.end();
      }));
      EXPECT_EQ(run.SettingsNow(), raw);
    }
    if (c.end == End::Key) run.Type("q");
    ASSERT_EQ(run.Finish(), 0);
    const Screen screen = ExpectTerminalRestored(run);
    EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
  }
}

TEST(TerminalBackend, RestoresTheTerminalOnEverySignal) {
  struct Case {
    int signal;
    int exitCode;
  };
  // Ctrl-C, SIGTERM and a hang-up end the program like a key; a crash signal is passed on after
  // the terminal was put back.
  constexpr Case kCases[] = {
      {SIGINT, 0},  {SIGTERM, 0}, {SIGHUP, 0}, {SIGABRT, 128 + SIGABRT}, {SIGQUIT, 128 + SIGQUIT},
      {SIGSEGV, -2}};
  // In every way of drawing: auto is symbols with libchafa (nothing answers its questions) and
  // half blocks without; the pixel protocols send long images a signal may fall into.
  std::vector<const char*> ways = {"auto", "halfblocks"};
  if (VGA_HAVE_CHAFA) ways.insert(ways.end(), {"sixel", "kitty", "iterm"});
  for (const char* way : ways) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(way) + ", " + strsignal(c.signal));
      TempDir dir;
      PtyProgram run(
          {"--video=terminal", std::string("--terminal-pixels=") + way}, dir.Path().string(),
          TerminalSetup{.colourTerm = "truecolor", .pixelWidth = 800, .pixelHeight = 480});
      ASSERT_TRUE(run.ReadFrames(2));
      run.Signal(c.signal);
      const int code = run.Finish();
      if (c.exitCode == -2) {
        // A sanitizer may report the fault and exit instead of dying by it; either way it failed.
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1);
      } else {
        EXPECT_EQ(code, c.exitCode);
      }
      const Screen screen = ExpectTerminalRestored(run);
      EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
      // The way asked for was the way drawn (auto's questions may count as images).
      const std::string_view name = way;
      if (name != "auto") {
        EXPECT_EQ(screen.images.empty(), name == "halfblocks");
      }
    }
  }
}

}  // namespace
