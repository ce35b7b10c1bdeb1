// Draws the terminal's picture on a thread of its own, so the program's frame loop never waits
// for an encoding (libchafa's symbols for a large terminal, a large sixel image). The backend
// hands a frame over when the worker is idle and takes the bytes once they are done, on its own
// thread: all writes to the terminal and all signal handling stay there. The worker's thread
// blocks every signal.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "host/terminal/terminal_picture.h"

namespace host::terminal {

class PictureWorker {
 public:
  PictureWorker() = default;
  ~PictureWorker() { Stop(); }
  PictureWorker(const PictureWorker&) = delete;
  PictureWorker& operator=(const PictureWorker&) = delete;

  // True when no frame is being drawn and none waits to be taken: the picture is the caller's
  // to use (Place) and a frame may be started.
  bool Idle();
  // Draws a copy of `frame` with `picture`; the bytes are `before`, the picture's, `after`.
  void Start(Picture& picture, const Frame& frame, std::string before, std::string after);
  // The bytes of the frame drawn, once it is done; false while it is not (or none was started).
  bool Take(std::string& bytes);
  // Waits until the frame being drawn is done.
  void Wait();
  // Ends the thread (after the frame being drawn).
  void Stop();

 private:
  enum class State { Idle, Busy, Done };
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  State state_ = State::Idle;
  bool stopping_ = false;
  Picture* picture_ = nullptr;
  std::array<std::uint8_t, pc::vga::kPixels> pixels_{};
  pc::dac::Registers colours_{};
  Frame frame_{};
  std::string bytes_;
  std::string after_;
};

}  // namespace host::terminal
