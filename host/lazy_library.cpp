// Libraries opened on first use; see lazy_library.h.
#include "host/lazy_library.h"

#include <dlfcn.h>

namespace host::lazy {

void Library::Open() {
  // Its own symbols stay its own (RTLD_LOCAL): the forwarders reach them through the handle.
  handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    std::lock_guard<std::mutex> lock(errorLock_);
    error_ = why != nullptr ? why : std::string(soname_) + " cannot be opened";
  }
}

bool Library::Loaded() {
  std::call_once(opened_, [this] { Open(); });
  return handle_ != nullptr;
}

void* Library::Function(const char* name) {
  if (!Loaded()) return nullptr;
  void* function = dlsym(handle_, name);
  if (function == nullptr) {
    std::lock_guard<std::mutex> lock(errorLock_);
    error_ = std::string(soname_) + " has no " + name;
  }
  return function;
}

std::string Library::Error() {
  std::lock_guard<std::mutex> lock(errorLock_);
  return error_;
}

}  // namespace host::lazy
