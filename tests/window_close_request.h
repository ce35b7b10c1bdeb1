// Asks an X window to close the way a window manager's close button does (WM_DELETE_WINDOW),
// kept apart from the tests because the X headers define names that clash with GoogleTest's.
#pragma once

namespace testing_support {

// Uses the display in $DISPLAY; false when it cannot be opened.
bool SendCloseRequest(unsigned long window);

}  // namespace testing_support
