// Stands in for the window backend in a build without SDL2: --video=auto then falls back to the
// terminal or to nothing, and --video=window says why it cannot open.
#include "host/backend.h"

namespace host {

std::unique_ptr<Backend> MakeWindowBackend(const Options&, std::string& why) {
  why = "this build has no window support (SDL2 was not found)";
  return nullptr;
}

}  // namespace host
