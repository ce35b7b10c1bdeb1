// Exit paths and run-time errors; see runtime.h.
#include "pc/runtime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {
int endingCode = 0;
bool throwOnExit = false;
}  // namespace

void ThrowOnExit(bool enabled) {
  throwOnExit = enabled;
}

void Exit(int code) {
  std::fflush(stdout);
  if (throwOnExit) throw ExitRequest{code};  // the process goes on: nothing is ending
  endingCode = code;
  std::exit(code);  // the session's exit handler restores the display
}

int EndingCode() {
  return endingCode;
}

void RunError(int code, std::string_view what) {
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %d: %.*s\n", code, static_cast<int>(what.size()),
               what.data());
  Exit(code);
}

int OpenErrorCode(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    default:
      return 5;
  }
}

}  // namespace pc
