// The XDND source side of a file drop; see window_file_drop.h.
#include "tests/window_file_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace testing_support {
namespace {

// Plays the dragging side of an XDND drop, handing one file to a window of another client.
// DropFile opens its own display connection and goes through the handshake in order: enter,
// position, status, drop, the request for the data, finished. Send delivers each of its client
// messages, and NextEvent waits for each answer before the next step. The first step that fails
// leaves its reason in `why`, and the result is then false.
constexpr long kXdndVersion = 5;

// Interned on the connection that DropFile opens. False as the last argument creates a name the
// server does not know yet.
struct Atoms {
  Atom aware, selection, enter, position, status, drop, finished, copy, uriList;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        uriList(XInternAtom(d, "text/uri-list", False)) {}
};

// With an empty event mask the server delivers the message to the client that created the target
// window. The flush sends it out now instead of leaving it in Xlib's buffer.
void Send(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &event);
  XFlush(d);
}

// The next event for which `wanted` holds, waiting at most a few seconds; false without one.
template <class Wanted>
bool NextEvent(Display* d, XEvent& event, Wanted wanted) {
  // Events that do not match are dropped, so answers must be awaited in the order they come.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    // Drains Xlib's own queue before polling: an event already read from the socket would not wake
    // poll.
    while (XPending(d) > 0) {
      XNextEvent(d, &event);
      if (wanted(event)) return true;
    }
    // Sleeps at most 50 ms at a time, so the deadline is checked even when nothing arrives.
    pollfd ready{ConnectionNumber(d), POLLIN, 0};
    ::poll(&ready, 1, 50);
  }
  return false;
}

}  // namespace

bool DropFile(unsigned long window, const std::string& path, std::string& why) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    why = "cannot open the display";
    return false;
  }
  const Atoms atoms(d);
  const Window target = window;
  const Window root = DefaultRootWindow(d);
  const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  bool dropped = false;
  // Run on the spot, so that each early return still reaches the cleanup below.
  [&] {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, hence the check for zero items.
    if (XGetWindowProperty(d, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &items,
                           &left, &data) != Success ||
        items == 0) {
      why = "the window takes no drops (it has no XdndAware)";
      if (data != nullptr) XFree(data);
      return;
    }
    XFree(data);
    // Owning the selection before the drop makes the target's request for the data arrive at
    // `source`.
    XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
    // The version sits in the top byte: 5 << 24 is 0x05000000.
    Send(d, target, atoms.enter, static_cast<long>(source), kXdndVersion << 24,
         static_cast<long>(atoms.uriList), None, None);
    // Over the middle of the window, in the root window's coordinates.
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, target, &attributes);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, target, root, attributes.width / 2, attributes.height / 2, &x, &y,
                          &child);
    // The point is packed with x in the upper 16 bits: 320,240 becomes 320 * 65536 + 240 =
    // 20971760.
    Send(d, target, atoms.position, static_cast<long>(source), 0, static_cast<long>(x) << 16 | y,
         CurrentTime, static_cast<long>(atoms.copy));
    XEvent event{};
    if (!NextEvent(d, event, [&](const XEvent& e) {
          return e.type == ClientMessage && e.xclient.message_type == atoms.status;
        })) {
      why = "the window did not answer the drag";
      return;
    }
    // Bit 0 of the status says whether the target accepts the drop.
    if ((event.xclient.data.l[1] & 1) == 0) {
      why = "the window refused the file";
      return;
    }
    Send(d, target, atoms.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
    // The window asks for the file as the selection: its URI, as a file manager gives it.
    if (!NextEvent(d, event, [](const XEvent& e) { return e.type == SelectionRequest; })) {
      why = "the window did not ask for the dropped file";
      return;
    }
    // Refers into `event`, which the next NextEvent overwrites, so the reply is built before that
    // call.
    const XSelectionRequestEvent& request = event.xselectionrequest;
    const std::string uri = "file://" + path + "\r\n";
    // The data must be in the property before the notify, which tells the requestor to read it.
    XChangeProperty(d, request.requestor, request.property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uri.data()),
                    static_cast<int>(uri.size()));
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = request.property;
    notify.xselection.time = request.time;
    XSendEvent(d, request.requestor, False, NoEventMask, &notify);
    XFlush(d);
    if (!NextEvent(d, event, [&](const XEvent& e) {
          return e.type == ClientMessage && e.xclient.message_type == atoms.finished;
        })) {
      why = "the window did not finish the drop";
      return;
    }
    dropped = true;
  }();
  // Kept until here because the target addresses its answers to this window.
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return dropped;
}

}  // namespace testing_support
