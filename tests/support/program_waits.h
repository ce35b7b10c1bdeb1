// The ways a program waits for its user, each with a program that waits so: the key test of a
// frame loop, the BIOS key read, and the wait for Enter of a line read, with and without
// --enter-after. The tests of what ends a program in every backend run through all of them.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramWait {
  const char* name;  // a test name's part
  const char* program;
  std::vector<std::string> args;         // beyond the backend's
  std::vector<std::string> environment;  // "NAME=value"
  // What the program says while it waits for Enter ("lens: press Enter to start the glow"),
  // nullptr when it waits for any key.
  const char* prompt;
  // What it says once Enter answered it when a key then ends it (lens's glow), or nullptr when
  // Enter ends it.
  const char* thenAKey;
};

inline const std::vector<ProgramWait>& ProgramWaits() {
  static const std::vector<ProgramWait> waits = {
      {"KeyTest", "keyloop", {}, {}, nullptr, nullptr},
      {"KeyRead", "keyloop", {}, {"KEYLOOP_WAIT=read"}, nullptr, nullptr},
      {"LineRead", "keyloop", {}, {"KEYLOOP_WAIT=line"}, "keyloop: press Enter to end", nullptr},
      {"LineReadWithEnterAfter",
       "keyloop",
       {"--enter-after=60"},
       {"KEYLOOP_WAIT=line"},
       "keyloop: press Enter to end",
       nullptr},
      {"LensWaitForEnter",
       "lens",
       {},
       {},
       "lens: press Enter to start the glow",
       "lens: press any key to end"},
      {"TritestWaitForEnter", "tritest", {}, {}, "tritest: press Enter to end", nullptr},
  };
  return waits;
}

// The files the programs of ProgramWaits read, for CopyAssets.
inline std::vector<std::string> ProgramWaitAssets() {
  return {"anyh.pcx", "lens1_.pcx"};
}

}  // namespace testing_support
