// The terminal picture's own thread; see terminal_worker.h.
#include "host/terminal/terminal_worker.h"

#include <signal.h>

#include <algorithm>

namespace host::terminal {

bool PictureWorker::Idle() {
  const std::lock_guard lock(mutex_);
  return state_ == State::Idle;
}

void PictureWorker::Start(Picture& picture, const Frame& frame, std::string before,
                          std::string after) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    // Started with every signal blocked, so the thread inherits that and the handlers run on
    // the program's thread.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    stopping_ = false;
    thread_ = std::thread(&PictureWorker::Run, this);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  picture_ = &picture;
  std::copy(frame.pixels, frame.pixels + pc::vga::kPixels, pixels_.begin());
  colours_ = *frame.colours;
  frame_ = {pixels_.data(), &colours_, frame.colourGeneration, frame.graphics};
  bytes_ = std::move(before);
  after_ = std::move(after);
  state_ = State::Busy;
  changed_.notify_all();
}

bool PictureWorker::Take(std::string& bytes) {
  const std::lock_guard lock(mutex_);
  if (state_ != State::Done) return false;
  bytes.swap(bytes_);
  bytes_.clear();
  state_ = State::Idle;
  return true;
}

void PictureWorker::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return state_ != State::Busy; });
}

void PictureWorker::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  state_ = State::Idle;
}

void PictureWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || state_ == State::Busy; });
    if (state_ != State::Busy) return;  // stopping, nothing left to draw
    lock.unlock();
    // Only this thread touches the picture and the bytes while the state is Busy.
    picture_->Draw(frame_, bytes_);
    bytes_ += after_;
    lock.lock();
    state_ = State::Done;
    changed_.notify_all();
  }
}

}  // namespace host::terminal
