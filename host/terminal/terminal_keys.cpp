// Decoding the terminal's key bytes; see terminal_keys.h.
#include "host/terminal/terminal_keys.h"

#include <cstdint>

namespace host {
namespace {

constexpr char kEsc = '\x1b';

// The first number of a CSI sequence's parameters ("5;3" gives 5); 1 when there is none.
int FirstParameter(std::string_view parameters) {
  int value = 0;
  bool any = false;
  for (const char c : parameters) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    any = true;
    if (value > 1000) break;  // no key has a larger number
  }
  return any ? value : 1;
}

// The key of a cursor or function key's final letter, shared by the CSI and SS3 forms.
pc::Key LetterKey(char final) {
  switch (final) {
    case 'A':
      return {pc::scan::kUp, 0};
    case 'B':
      return {pc::scan::kDown, 0};
    case 'C':
      return {pc::scan::kRight, 0};
    case 'D':
      return {pc::scan::kLeft, 0};
    case 'H':
      return {pc::scan::kHome, 0};
    case 'F':
      return {pc::scan::kEnd, 0};
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return {static_cast<std::uint8_t>(pc::scan::kF1 + (final - 'P')), 0};
    default:
      return {};  // a key the PC keyboard does not have: still a key
  }
}

// CSI n ~, the VT form of the editing, page and function keys.
pc::Key TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return {pc::scan::kHome, 0};
    case 2:
      return {pc::scan::kInsert, 0};
    case 3:
      return {pc::scan::kDelete, 0};
    case 4:
    case 8:
      return {pc::scan::kEnd, 0};
    case 5:
      return {pc::scan::kPageUp, 0};
    case 6:
      return {pc::scan::kPageDown, 0};
    default:
      break;
  }
  if (number >= 11 && number <= 15)
    return {static_cast<std::uint8_t>(pc::scan::kF1 + number - 11), 0};
  if (number >= 17 && number <= 21)
    return {static_cast<std::uint8_t>(pc::scan::kF1 + number - 12), 0};
  return {};
}

// A byte that is not the start of an escape sequence.
pc::Key CharacterKey(char c) {
  if (c == '\n' || c == '\r') return {pc::scan::kEnter, '\r'};
  if (c == '\x7f') return {pc::scan::kBackspace, '\b'};
  return pc::KeyForCharacter(c);
}

// The length of the UTF-8 character a lead byte starts (1 for a stray continuation byte).
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Decodes the key at the start of `bytes` into `key`: its length in bytes, or 0 when the bytes
// end before the key does. `isKey` is false for what the terminal sends that is no key: a late
// answer to the questions the backend asked (device attributes, window sizes, a kitty graphics
// answer), which must not end a program as a key press would.
std::size_t Decode(std::string_view bytes, pc::Key& key, bool& isKey) {
  isKey = true;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead >= 0x80) {  // a character beyond ASCII: a key the BIOS has no code for
    const std::size_t length = Utf8Length(lead);
    if (bytes.size() < length) return 0;
    key = {};
    return length;
  }
  if (bytes[0] != kEsc) {
    key = CharacterKey(bytes[0]);
    return 1;
  }
  if (bytes.size() < 2) return 0;
  if (bytes[1] == '[') {
    std::size_t end = 2;  // parameter and intermediate bytes, then the final byte
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    if (end == bytes.size()) return 0;
    const char final = bytes[end];
    if ((final == 'c' && bytes[2] == '?') || final == 't') {
      isKey = false;
      return end + 1;
    }
    key = final == '~' ? TildeKey(FirstParameter(bytes.substr(2, end - 2))) : LetterKey(final);
    return end + 1;
  }
  if (bytes[1] == '_') {
    // An application program command, as far as its terminator; until that has come, Alt with
    // the underscore key.
    const std::size_t end = bytes.find("\x1b\\", 2);
    if (end != std::string_view::npos) {
      isKey = false;
      return end + 2;
    }
  }
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return 0;
    key = LetterKey(bytes[2]);
    return 3;
  }
  if (bytes[1] == kEsc || static_cast<unsigned char>(bytes[1]) >= 0x80) {
    key = pc::kEscapeKey;  // Escape typed twice, or before a character of its own
    return 1;
  }
  // Alt with a key: the BIOS gives the key's scan code and no character.
  key = {CharacterKey(bytes[1]).scanCode, 0};
  return 2;
}

}  // namespace

void TerminalKeys::Feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  fedAt_ = now;
}

bool TerminalKeys::Next(pc::Key& key, Clock::time_point now) {
  bool isKey = false;
  std::size_t length = 0;
  while (!isKey) {
    if (pending_.empty()) return false;
    length = Decode(pending_, key, isKey);
    if (length == 0) break;
    if (!isKey) pending_.erase(0, length);
  }
  if (length == 0) {
    if (now - fedAt_ < kEscapeWait) return false;
    // Nothing completed it: an Escape on its own, or the start of a character cut short.
    if (pending_[0] == kEsc) {
      key = pc::kEscapeKey;
      length = 1;
    } else {
      key = {};
      length = pending_.size();
    }
  }
  pending_.erase(0, length);
  return true;
}

}  // namespace host
