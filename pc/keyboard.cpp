// The keyboard model: the BIOS keyboard buffer that the key test reports and ReadKey empties,
// the end of the run once it is asked for, the count of key tests (the program's frames), the
// BIOS's US-layout translation between characters and scan codes, and the line read up to
// Enter. What a key test does besides (input, clock, presenting, --frames and --seconds) is the
// attached host's frame boundary (host_link.h).
#include "pc/keyboard.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "pc/host_link.h"
#include "pc/timer.h"

namespace pc {
namespace {

// The BIOS buffer has 16 word slots, one always left free so that full and empty differ.
constexpr std::size_t kBufferKeys = 15;
std::array<Key, kBufferKeys> buffer;
std::size_t first = 0, count = 0;
bool ending = false;  // the run is to end: every later key test answers "key waiting"
unsigned long keyTests = 0;

// The typing rows of the US keyboard, each a run of consecutive scan codes, unshifted and
// shifted.
struct TypingRow {
  std::uint8_t firstScanCode;
  std::string_view plain, shifted;
};
constexpr TypingRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

HostLink bareMachine;
HostLink* attachedHost = nullptr;

}  // namespace

bool HostLink::AtKeyTest(unsigned long) {
  timer::AdvanceAtKeyTest();
  return false;
}

bool HostLink::WaitForInput() {
  return true;
}

std::string HostLink::ReadLine() {
  return {};
}

void AttachHost(HostLink* host) {
  attachedHost = host;
}

HostLink& Host() {
  return attachedHost != nullptr ? *attachedHost : bareMachine;
}

bool KeyPressed() {
  ++keyTests;
  if (Host().AtKeyTest(keyTests)) ending = true;
  return ending || count > 0;
}

Key ReadKey() {
  while (count == 0 && !ending) {
    if (Host().WaitForInput()) ending = true;
  }
  if (count == 0) return kEscapeKey;
  const Key key = buffer[first];
  first = (first + 1) % kBufferKeys;
  --count;
  return key;
}

bool StoreKey(Key key) {
  if (count == kBufferKeys) return false;
  buffer[(first + count) % kBufferKeys] = key;
  ++count;
  return true;
}

Key KeyForCharacter(char c) {
  switch (c) {
    case ' ':
      return {scan::kSpace, ' '};
    case '\r':
      return {scan::kEnter, '\r'};
    case '\t':
      return {scan::kTab, '\t'};
    case '\b':
      return {scan::kBackspace, '\b'};
    case '\x1b':
      return kEscapeKey;
    default:
      break;
  }
  const auto character = static_cast<std::uint8_t>(c);
  for (const TypingRow& row : kRows) {
    for (const std::string_view keys : {row.plain, row.shifted}) {
      const std::size_t at = keys.find(c);
      if (at != std::string_view::npos)
        return {static_cast<std::uint8_t>(row.firstScanCode + at), character};
    }
  }
  // Control characters are Ctrl with the letter of their key.
  if (character >= 1 && character <= 26) {
    return {KeyForCharacter(static_cast<char>('a' + character - 1)).scanCode, character};
  }
  return {0, character};
}

std::uint8_t CharacterOfKey(std::uint8_t scanCode, bool shift) {
  if (scanCode == scan::kSpace) return ' ';
  for (const TypingRow& row : kRows) {
    const std::string_view keys = shift ? row.shifted : row.plain;
    if (scanCode >= row.firstScanCode && scanCode < row.firstScanCode + keys.size())
      return static_cast<std::uint8_t>(keys[scanCode - row.firstScanCode]);
  }
  return 0;
}

std::string ReadLine() {
  return Host().ReadLine();
}

unsigned long KeyTests() {
  return keyTests;
}

}  // namespace pc
