// The import's time limit as its steps see it: the reading child is given what is left of it,
// and the steps after it look at it between their pieces of work (simplify.h, import.cpp).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace meshimport {

class Deadline {
 public:
  explicit Deadline(double seconds)
      : seconds_(seconds),
        end_(Clock::now() +
             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))) {}

  bool Passed() const { return Clock::now() >= end_; }
  double SecondsLeft() const { return std::chrono::duration<double>(end_ - Clock::now()).count(); }

  // The refusal that names the limit.
  std::string Refusal() const {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", seconds_);
    return std::string("the import took longer than its time limit of ") + seconds + " seconds";
  }

 private:
  using Clock = std::chrono::steady_clock;
  double seconds_;
  Clock::time_point end_;
};

}  // namespace meshimport
