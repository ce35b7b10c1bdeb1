// Optional libraries opened when a run first needs them.
//
// The window's SDL2 brings some forty libraries with it, FFmpeg's encoders about a hundred,
// libchafa GLib: linked as usual, every run would have the dynamic loader map and relocate them
// all before main, a headless frame as much as a window. So the programs are not linked with
// them. Each function of theirs the suite calls is defined in host/*_library.cpp as a small
// forwarder of the same name and signature (the library's own header declares it, so the
// compiler holds the two alike), which opens the library with dlopen on the first call of any
// of its functions and then jumps to the library's own function. A function the code calls
// without a forwarder fails at link time, never at run time.
//
// When the library cannot be opened, or lacks a function, the forwarder returns its `missing`
// value, the answer the library gives for a failure (a null pointer, a negative code), so the
// caller's usual error path says so; Error() has the loader's reason.
#pragma once

#include <mutex>
#include <string>

namespace host::lazy {

class Library {
 public:
  explicit Library(const char* soname) : soname_(soname) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Opens the library on the first call (from any thread); true when it is there.
  bool Loaded();
  // The library's function of that name, or null.
  void* Function(const char* name);
  // Why the library or a function of it is missing ("" while all is well).
  std::string Error();

 private:
  void Open();

  const char* soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::mutex errorLock_;
  std::string error_;
};

// Whether the suite's optional libraries can be opened (opening them on the first call).
bool VideoLibrariesLoad();  // FFmpeg's, for MP4 and WebM
bool ChafaLoads();          // libchafa, for the terminal's symbols and pixels

}  // namespace host::lazy

// Defines `result name parameters` to call the library's own function of that name with
// `arguments`, or to return `missing` (empty for a void function) when it cannot be had.
#define VGA_LAZY_FUNCTION(library, result, name, parameters, arguments, missing)       \
  extern "C" result name parameters {                                                  \
    using Pointer = result(*) parameters;                                              \
    static const auto function = reinterpret_cast<Pointer>((library).Function(#name)); \
    if (function == nullptr) return missing;                                           \
    return function arguments;                                                         \
  }
