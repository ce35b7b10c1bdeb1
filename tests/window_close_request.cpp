// WM_DELETE_WINDOW client message; see window_close_request.h.
#include "tests/window_close_request.h"

#include <X11/Xlib.h>

namespace testing_support {

bool SendCloseRequest(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the payload is read as 32-bit items, hence the writes to data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created the window; a nonzero result
  // means only that it was encoded, not that the window closed.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XCloseDisplay(display);  // flushes the request
  return sent;
}

}  // namespace testing_support
