// The keyboard model in process: the BIOS buffer that the key test reports and ReadKey empties,
// the BIOS's US-layout translation, the terminal's key bytes decoded into keys, and the mouse
// driver's counters.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal/terminal_keys.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace {

using pc::Key;
namespace scan = pc::scan;

TEST(KeyboardBuffer, KeysComeOutInOrderAndAFullBufferDropsTheSixteenth) {
  ASSERT_FALSE(pc::KeyPressed());
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(pc::StoreKey({static_cast<std::uint8_t>(i + 1), 'a'})) << i;
  }
  EXPECT_FALSE(pc::StoreKey({0x7F, 'z'}));
  // A program that only tests sees the key waiting at every test; the test never takes it.
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_TRUE(pc::KeyPressed());
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(pc::ReadKey(), (Key{static_cast<std::uint8_t>(i + 1), 'a'})) << i;
  }
  EXPECT_FALSE(pc::KeyPressed());
  // Room again after reading, and the ring wraps around its end.
  EXPECT_TRUE(pc::StoreKey({scan::kUp, 0}));
  EXPECT_TRUE(pc::StoreKey(pc::kEscapeKey));
  EXPECT_EQ(pc::ReadKey(), (Key{scan::kUp, 0}));
  EXPECT_EQ(pc::ReadKey(), pc::kEscapeKey);
}

TEST(KeyboardTranslation, CharactersHaveTheScanCodesOfTheirKeys) {
  struct Case {
    char c;
    std::uint8_t scanCode;
  };
  // Anchors from the PC keyboard: each row's first and last key, shifted and not.
  constexpr Case kCases[] = {
      {'1', 0x02},    {'=', 0x0D},    {'+', 0x0D},    {'!', 0x02},  {'q', 0x10},  {'Q', 0x10},
      {']', 0x1B},    {'a', 0x1E},    {'`', 0x29},    {'~', 0x29},  {'\\', 0x2B}, {'z', 0x2C},
      {'/', 0x35},    {'?', 0x35},    {' ', 0x39},    {'\r', 0x1C}, {'\t', 0x0F}, {'\b', 0x0E},
      {'\x1b', 0x01}, {'\x03', 0x2E}, {'\x1a', 0x2C}, {'-', 0x0C},  {'t', 0x14},  {'o', 0x18},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "character " << int{c.c});
    EXPECT_EQ(pc::KeyForCharacter(c.c), (Key{c.scanCode, static_cast<std::uint8_t>(c.c)}));
  }
  // Every printable character is typed by its key, with Shift exactly when it is a shifted one.
  for (int c = 0x21; c < 0x7F; ++c) {
    SCOPED_TRACE(testing::Message() << "character " << static_cast<char>(c));
    const Key key = pc::KeyForCharacter(static_cast<char>(c));
    ASSERT_NE(key.scanCode, 0);
    const bool plain = pc::CharacterOfKey(key.scanCode, false) == c;
    const bool shifted = pc::CharacterOfKey(key.scanCode, true) == c;
    EXPECT_NE(plain, shifted);
  }
  EXPECT_EQ(pc::CharacterOfKey(scan::kUp, false), 0);
}

using Clock = host::TerminalKeys::Clock;

std::vector<Key> Decode(const std::vector<std::string>& reads, Clock::duration after = {}) {
  host::TerminalKeys decoder;
  const Clock::time_point start{};
  std::vector<Key> keys;
  Key key;
  for (const std::string& bytes : reads) {
    decoder.Feed(bytes, start);
    while (decoder.Next(key, start)) keys.push_back(key);
  }
  while (decoder.Next(key, start + after)) keys.push_back(key);
  return keys;
}

TEST(TerminalKeys, SequencesAndCharactersBecomeBiosKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<Key> keys;
  };
  const Key up{scan::kUp, 0}, down{scan::kDown, 0}, left{scan::kLeft, 0}, right{scan::kRight, 0};
  const Case kCases[] = {
      {"arrows, CSI form", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {up, down, right, left}},
      {"arrows, SS3 form", {"\x1bOA\x1bOD"}, {up, left}},
      {"an arrow with a modifier", {"\x1b[1;5C"}, {right}},
      {"page keys", {"\x1b[5~\x1b[6~"}, {{scan::kPageUp, 0}, {scan::kPageDown, 0}}},
      {"home and end in both forms",
       {"\x1b[H\x1b[4~\x1b[1~\x1bOF"},
       {{scan::kHome, 0}, {scan::kEnd, 0}, {scan::kHome, 0}, {scan::kEnd, 0}}},
      {"function keys", {"\x1bOP\x1b[15~\x1b[21~"}, {{0x3B, 0}, {0x3F, 0}, {0x44, 0}}},
      {"letters and signs", {"tq+-"}, {{0x14, 't'}, {0x10, 'q'}, {0x0D, '+'}, {0x0C, '-'}}},
      {"Enter, Backspace, Ctrl-C", {"\r\x7f\x03"}, {{0x1C, '\r'}, {0x0E, '\b'}, {0x2E, 0x03}}},
      {"a sequence split across reads", {"\x1b", "[", "6~"}, {{scan::kPageDown, 0}}},
      {"Escape before a sequence", {"\x1b\x1b[A"}, {pc::kEscapeKey, up}},
      {"Alt with a letter", {"\x1bx"}, {{0x2D, 0}}},
      {"an unknown sequence is one key", {"\x1b[99z", "a"}, {{}, {0x1E, 'a'}}},
      {"a character beyond ASCII is one key", {"\xc3\xa9!"}, {{}, {0x02, '!'}}},
      // The terminal's late answers to the backend's questions are no keys.
      {"device attributes", {"\x1b[?62;4;22c", "q"}, {{0x10, 'q'}}},
      {"window sizes", {"\x1b[6;20;10t\x1b[4;480;800tq"}, {{0x10, 'q'}}},
      {"a kitty graphics answer", {"\x1b_Gi=31;OK\x1b\\q"}, {{0x10, 'q'}}},
      {"Alt with the underscore key", {"\x1b_q"}, {{0x0C, 0}, {0x10, 'q'}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.reads), c.keys);
  }
}

TEST(TerminalKeys, AnEscapeNothingFollowsIsTheEscapeKeyAfterTheWait) {
  EXPECT_EQ(Decode({"\x1b"}), std::vector<Key>{});  // not yet: a sequence may follow
  EXPECT_EQ(Decode({"\x1b"}, host::TerminalKeys::kEscapeWait), std::vector<Key>{pc::kEscapeKey});
  // A sequence cut short for good: its Escape, then what came after it as keys of their own.
  EXPECT_EQ(Decode({"\x1b["}, host::TerminalKeys::kEscapeWait),
            (std::vector<Key>{pc::kEscapeKey, {0x1A, '['}}));
}

TEST(Mouse, MotionAddsUpUntilRead) {
  pc::mouse::AddMotion(3, -2, 1);
  pc::mouse::AddMotion(-1, 5, 1);
  const pc::mouse::Motion motion = pc::mouse::ReadMotion();
  EXPECT_EQ(motion.dragX, 2);
  EXPECT_EQ(motion.dragY, 3);
  EXPECT_EQ(motion.wheel, 2);
  const pc::mouse::Motion again = pc::mouse::ReadMotion();
  EXPECT_EQ(again.dragX, 0);
  EXPECT_EQ(again.wheel, 0);
}

}  // namespace
