// The terminal held for the program while the terminal backend runs, and given back on every way
// out. Held: input is raw (no line editing, no echo; Ctrl-C still raises SIGINT and Ctrl-Z stops
// the program as a job), and in graphics mode the alternate screen is up with the cursor hidden.
// While it is, whatever the program prints to the terminal goes to a memory file instead and is
// replayed on the normal screen when graphics mode ends, so no message is lost or drawn over the
// picture.
//
// The terminal is restored on every way out: by GiveBack (normal and error exits run it through
// the session's exit handler; Ctrl-C, SIGTERM and SIGHUP end the program like a key press), and
// by a crash handler that uses only async-signal-safe calls before passing the signal on.
//
// Job control works as in other full-screen terminal programs: a stop (Ctrl-Z, or SIGTSTP from
// the shell) first gives the terminal back as it was, then stops; on continuing in the foreground
// the program takes raw input and the alternate screen again and wants everything laid out and
// drawn anew. Continued in the background (kill -CONT), it runs on without touching the terminal
// until it is brought to the foreground. The program's own writes to the terminal hold these two
// signals back (JobSignalsHeld), so a stop never lands in the middle of an escape sequence or a
// settings change.
//
// The state is the process's own, as the signal handlers see it: one terminal a process.
#pragma once

#include <signal.h>

#include <string_view>

namespace host::terminal {

// Takes the terminal: a copy of standard output (kept through redirections), standard input as
// the keys' source when it is a terminal, the memory file for the program's text, the signal
// handlers, and raw input. Standard output becomes line-buffered.
void Take();
// Gives the terminal back as it was before Take (graphics mode left first): line input, the
// signal handlers that were there, the files closed.
void GiveBack();

int OutputFd();  // the terminal: the copy of standard output
int InputFd();   // standard input when it is a terminal, else -1

bool RawInput();    // raw input is in force (it is the program's setting, stopped or not)
bool InGraphics();  // graphics mode: the alternate screen (the program's, stopped or not)
bool Suspended();   // given back meanwhile: stopped, or continued in the background

// With the job signals held: the terminal taken again when it was given back and the program is
// now in the foreground (a job brought to the foreground is continued with SIGCONT, but this does
// not depend on it). True when the terminal is the program's.
bool Reclaim();

// Everything is to be laid out and drawn anew on the next frame: the terminal was resized, or
// taken again, or graphics mode began.
bool LayoutWanted();
void WantLayout();
void LayoutDone();

// Raw input, or the terminal's own line input (with echo) for a line read in text mode.
void SetRawInput();
void SetLineInput();

// The alternate screen and the capture of the program's text; leaving puts the text captured
// meanwhile on the normal screen.
void EnterGraphics();
void LeaveGraphics();

// Writes all of `bytes` to the terminal.
void Write(std::string_view bytes);

// Holds SIGTSTP and SIGCONT back while the program writes to the terminal or changes its
// settings; a stop that arrives meanwhile is handled when the write is complete.
class JobSignalsHeld {
 public:
  JobSignalsHeld();
  ~JobSignalsHeld();
  JobSignalsHeld(const JobSignalsHeld&) = delete;
  JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace host::terminal
