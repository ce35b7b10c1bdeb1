// Drops a file on an X window as a file manager does, through the XDND protocol (the source side:
// enter, position, drop, then the file's URI handed over as the selection), kept apart from the
// tests because the X headers define names that clash with GoogleTest's.
#pragma once

#include <string>

namespace testing_support {

// Uses the display in $DISPLAY. `path` should be a whole path. False, with the reason in `why`,
// when the window did not take the drop (it is not drop-aware, refused the file, or did not
// answer within a few seconds).
bool DropFile(unsigned long window, const std::string& path, std::string& why);

}  // namespace testing_support
