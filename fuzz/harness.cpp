// The shared part of the fuzz targets; see harness.h.
#include "fuzz/harness.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/timer.h"

// Part of every sanitizer's run time; absent from a build without one (coverage).
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace fuzz {
namespace {

std::filesystem::path scratch;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

// Every input is written and read back, so a folder in memory is much faster than one on disk:
// /dev/shm where there is one and TMPDIR does not say otherwise.
std::filesystem::path ScratchParent() {
  if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

void Begin() {
  if (!scratch.empty()) return;
  std::string pattern = (ScratchParent() / "vgafuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz: cannot make a scratch folder");
    std::exit(1);
  }
  scratch = pattern;
  std::atexit(RemoveScratch);
  pc::ThrowOnExit(true);
  // A tick rate of its own would make every run see other angles; the runs write the ticks.
  pc::timer::UseVirtualClock(1);
}

void WriteInput(const std::string& name, Input input) {
  std::ofstream out(scratch / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(input.data()),
            static_cast<std::streamsize>(input.size()));
  out.close();
  if (!out) Broken("fuzz harness", "cannot write the input file " + name);
}

InScratchFolder::InScratchFolder() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || ::chdir(scratch.c_str()) != 0)
    Broken("fuzz harness", "cannot enter the scratch folder");
}

InScratchFolder::~InScratchFolder() {
  if (::fchdir(previous_) != 0) std::perror("fuzz: cannot go back to the working folder");
  ::close(previous_);
}

void Broken(std::string_view reader, std::string_view what) {
  std::fflush(stdout);
  const std::string message = std::string(reader) + " broke its promise: " + std::string(what);
  // libFuzzer closes standard error when told to keep the readers' messages out of its logs
  // (-close_fd_mask); the sanitizers' report channel still reaches the log.
  if (__sanitizer_report_error_summary != nullptr) {
    __sanitizer_report_error_summary(message.c_str());
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  std::abort();
}

void RequireStop(std::optional<int> stop, std::initializer_list<int> allowed,
                 std::string_view reader) {
  if (!stop) return;
  for (const int code : allowed) {
    if (*stop == code) return;
  }
  Broken(reader, "stopped with exit code " + std::to_string(*stop));
}

void RequireHeapEmpty(std::string_view reader) {
  const std::size_t held = pc::heap::BlocksHeld();
  if (held != 0) Broken(reader, std::to_string(held) + " heap blocks still held after the run");
}

}  // namespace fuzz
