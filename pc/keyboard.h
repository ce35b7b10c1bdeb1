// Keyboard services of the emulated PC.
//
// KeyPressed is the test "is a key waiting?" and never takes the key. It is also the frame
// boundary of every program: it hands over to the attached host (host_link.h), which gathers the
// input, advances the virtual clock, shows the screen, and applies --frames and --seconds.
// Ctrl-C and SIGTERM count as a key.
//
// Keys wait in a keyboard buffer as the BIOS keeps them: each one its scan code (the PC
// keyboard's make code, set 1) and the character it types. A program that only tests sees a key
// waiting from the first one on, for as long as it runs; a program that reads takes them one by
// one with ReadKey.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// A key as the BIOS read returns it; character 0 for keys that type none (the arrows, the page
// keys, Alt with a letter), scan code 0 for a key the backend could not name.
struct Key {
  std::uint8_t scanCode = 0;
  std::uint8_t character = 0;
  bool operator==(const Key&) const = default;
};

// Scan codes of the keys that type no character of their own.
namespace scan {
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr std::uint8_t kKeypadMinus = 0x4A;
constexpr std::uint8_t kKeypadPlus = 0x4E;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan

constexpr Key kEscapeKey{scan::kEscape, 0x1B};

bool KeyPressed();

// Takes the next key from the buffer, waiting for one when none is there, as the BIOS read does.
// When the run is to end (--frames, --seconds, a closed window, Ctrl-C) and no key is left, the
// answer is Escape: a program that reads keys ends where one that only tests would.
Key ReadKey();

// Puts a key at the end of the buffer, as the BIOS's store-keystroke service does; the backends'
// keys come in this way. The buffer holds 15 keys: a key beyond them is dropped (false).
bool StoreKey(Key key);

// The BIOS translation with the US layout: the key that types character c (a shifted character
// has the scan code of its key), and the character a key types with or without Shift (0 for
// keys outside the typing rows).
Key KeyForCharacter(char c);
std::uint8_t CharacterOfKey(std::uint8_t scanCode, bool shift);

// Reads one line up to Enter and discards nothing of the program's: returns the text. At the end
// of input the result is empty, as if Enter had been pressed.
std::string ReadLine();

// Number of key tests made so far (the frames of the program's loop).
unsigned long KeyTests();

}  // namespace pc
