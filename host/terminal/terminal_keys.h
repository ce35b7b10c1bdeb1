// The keys in what a terminal sends: characters, control characters, and the escape sequences of
// the cursor, page and function keys (CSI and SS3 forms, with or without modifiers). A terminal
// sends a sequence in one piece, so an Escape that nothing follows within a short wait is the
// Escape key; a sequence split across reads waits that long for its end.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace host {

class TerminalKeys {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kEscapeWait = std::chrono::milliseconds(30);

  void Feed(std::string_view bytes, Clock::time_point now);

  // The next whole key; false when none is complete yet.
  bool Next(pc::Key& key, Clock::time_point now);

 private:
  std::string pending_;
  Clock::time_point fedAt_{};
};

}  // namespace host
