// A program's entry into its run on this computer: what it tells about itself, and the calls that
// start the run (the common options, the backend that shows the screen, the way out) and show
// the user what it waits for. A program's main includes this header and nothing else of host/;
// everything else it calls is the PC model (pc/), the display units and the engine.
#pragma once

#include <string>
#include <vector>

namespace host {

// What a program's --help says about it besides the common options. Every text but the name may
// be empty; multi-line texts are one entry a line, and each line is indented as given.
struct ProgramInfo {
  const char* name;
  const char* summary = "";    // what it shows, one or two lines
  const char* files = "";      // the files it reads and writes, one a line: "name  what for"
  const char* keys = "";       // its own keys, one a line: "Enter  what it does"
  const char* exitCodes = "";  // its own exit codes beyond the common ones: "N  when"
  const char* operands = "";   // what follows the options on its command line: "FILE"
  const char* options = "";    // its own options, one a line: "--name=VALUE  what it does"
  // The program's own version, for --version, --help and the window's title; nullptr for the
  // suite's programs, which show the suite's. vga_add_program gives its VERSION to the
  // program's sources as VGA_PROGRAM_VERSION: `.version = VGA_PROGRAM_VERSION`.
  const char* version = nullptr;
  // The files it writes by name of its own accord ("stein.bla"; pc::OwnOutputPath says where).
  const char* writes = "";
};

// Parses the common options (a bad one prints the error and the usage line on standard error and
// exits with code 2; -h, --help, -V and --version print and exit 0), applies them to the heap and
// the clock, opens the backend, and arranges for the display to be restored on every way out.
void Start(int argc, char** argv, const ProgramInfo& info);

// The arguments on the command line that are no option ("FILE"), in order, once Start has run.
// A program whose ProgramInfo names operands takes them from here; for any other, Start says on
// standard error that it ignores them.
const std::vector<std::string>& Operands();

// A short line for the user about what the program waits for ("press Enter to start the glow"),
// shown where the screen is and never drawn into the picture: in the window's title, in a
// status line below the picture in the terminal, and on standard error when nothing is shown
// (only when standard input is a terminal someone could answer from). Empty takes it away.
void Prompt(const std::string& text);

// A file the user dropped on the program's window, the oldest first; false when there is none
// left. meshview shows a mesh so dropped.
bool TakeDroppedFile(std::string& path);

// A line for the user about what just happened ("showing suzy.obj", or why a file could not be
// shown), where the screen is, for a few seconds (the window's title); standard error has it
// too when it is an error, which the caller writes.
void Notice(const std::string& text);

// The first line of the program's --help, for a program that answers a bad command line of its
// own; and the suite's version ("1.0.0"), which --version prints for a program with none of its
// own.
std::string UsageLine(const ProgramInfo& program);
const char* Version();

}  // namespace host
