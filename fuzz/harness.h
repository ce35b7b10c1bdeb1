// What every fuzz target shares: a scratch folder the process works in, the input written there
// as the file a program would read, one input run the way one run of a program would end, and
// the checks of what a reader promises.
//
// A target is an ordinary LLVMFuzzerTestOneInput. Linked with libFuzzer it is fuzzed; linked
// with replay_main.cpp it replays files and folders of inputs, which is how the corpora run in
// the test suite. Either way the code under test is the program's own: a stop through
// pc::Exit (a run-time error, the engine's fatal and memory messages) comes back as the
// run's exit code, and every heap block is given back as the end of the program would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/heap.h"
#include "pc/runtime.h"

namespace fuzz {

using Input = std::span<const std::uint8_t>;

// Once per process: stops come back as exceptions, the clock is virtual (ticks move only when a
// run writes them), and a fresh scratch folder is made, removed at exit.
void Begin();

// Writes the input as `name` in the scratch folder, replacing it.
void WriteInput(const std::string& name, Input input);

// While one lives, the scratch folder is the working folder, as a program runs in the folder
// of its files; the fuzzer's own relative paths stay valid between runs.
class InScratchFolder {
 public:
  InScratchFolder();
  ~InScratchFolder();
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  int previous_;
};

// The input as text, as a reader of listings sees the file.
inline std::string_view AsText(Input input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// Runs `run` to its end in the scratch folder: nullopt when it returned, the exit code when it
// stopped through pc::Exit. Afterwards the heap holds nothing (a stopped run leaves its
// blocks behind; they are given back as at the end of a program), at the capacity the programs
// start with.
template <class Run>
std::optional<int> RunToEnd(Run&& run) {
  std::optional<int> stop;
  try {
    const InScratchFolder here;
    run();
  } catch (const pc::ExitRequest& exit) {
    stop = exit.code;
  }
  pc::heap::GiveBackAll();
  pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
  return stop;
}

// A broken promise: the reader's name and what went wrong on standard error, then abort, which
// the fuzzer reports with the input that caused it (the replay with the file's name).
[[noreturn]] void Broken(std::string_view reader, std::string_view what);

inline void Require(bool holds, std::string_view reader, std::string_view what) {
  if (!holds) Broken(reader, what);
}

// A run either returned or stopped with one of the codes its reader documents.
void RequireStop(std::optional<int> stop, std::initializer_list<int> allowed,
                 std::string_view reader);

// Everything the run took from the heap was given back by the run itself.
void RequireHeapEmpty(std::string_view reader);

}  // namespace fuzz
