// atomic_write: writes one file through the atomic file and nothing else, for the tests that
// watch its system calls and kill it between them.
//   atomic_write TARGET PIECE...
// writes the pieces in order, one write each, and commits. Exit code 0, or 1 with the error on
// standard error.
#include <cstdio>
#include <cstring>

#include "pc/files.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: atomic_write TARGET PIECE...\n", stderr);
    return 2;
  }
  pc::AtomicFile file(argv[1]);
  auto error = file.Open();
  for (int i = 2; !error && i < argc; ++i) {
    if (!file.Write(reinterpret_cast<const std::uint8_t*>(argv[i]), std::strlen(argv[i])))
      error = "cannot write " + std::string(argv[1]);
  }
  if (!error) error = file.Commit();
  if (error) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  return 0;
}
