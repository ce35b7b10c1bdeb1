// The link between the PC model and whatever runs it on this computer (the host: a window, a
// terminal, a page, or nothing): the few moments at which the machine hands over to it. The
// keyboard's key test and line read, and the VGA's mode changes, call the host attached here;
// the model includes nothing of the host, and runs bare when none is attached.
//
// Bare, the machine still keeps its own rules: each key test advances the virtual clock, a key
// read with an empty buffer finds the run ended (no input will come), a line read is the end of
// input, and mode changes tell nobody.
#pragma once

#include <string>

namespace pc {

class HostLink {
 public:
  virtual ~HostLink() = default;

  // The key test's work besides the key: gathering the host's input into the keyboard buffer,
  // advancing the virtual clock (timer::AdvanceAtKeyTest), showing the screen. `keyTests`
  // counts the key tests so far, this one included. True when the key test is to answer "key
  // waiting" for good: the run is to end.
  virtual bool AtKeyTest(unsigned long keyTests);

  // The wait of a key read with no key in the buffer: gathers input and shows the screen without
  // being a frame (the clock does not move). True when the run is to end.
  virtual bool WaitForInput();

  // One line up to Enter; empty at the end of input.
  virtual std::string ReadLine();

  // The VGA's mode changes, as the host needs them to show the screen and keep its last picture.
  virtual void EnteredGraphicsMode() {}
  virtual void LeavingGraphicsMode() {}  // still in mode 13h: the picture is the last one drawn
  virtual void EnteredTextMode() {}
};

// Attaches the host (nullptr: none, the bare machine); it must outlive the run.
void AttachHost(HostLink* host);

// The host attached, or the bare machine's link.
HostLink& Host();

}  // namespace pc
