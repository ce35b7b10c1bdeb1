// The keyboard model: the "key waiting" state that the key test reports and never clears, the
// count of key tests (the program's frames), and the line read up to Enter. What a key test
// does besides (input, clock, presenting, --frames and --seconds) is the session's frame
// boundary.
#include "platform/keyboard.h"

#include "platform/session.h"

namespace platform {
namespace {

bool keyWaiting = false;  // once a key waits it stays waiting: programs test, never read
unsigned long keyTests = 0;

}  // namespace

bool KeyPressed() {
  ++keyTests;
  if (session::AtKeyTest(keyTests)) keyWaiting = true;
  return keyWaiting;
}

std::string ReadLine() {
  return session::ReadLine();
}

unsigned long KeyTests() {
  return keyTests;
}

}  // namespace platform
