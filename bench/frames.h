// Each program's frame as the program draws it, beside the limit kernels of the same frame.
//
// A ProgramFrames holds one program's start-up state, made from the asset pack in the current
// folder by the program's own routines, and a cycle of clock values that its frames run through
// (the virtual clock: the tick counter is set before each frame). Frame(k) is the program's
// frame at the k-th value; Kernel(j, k) runs the j-th limit kernel of that frame, on inputs
// prepared at start-up from the same state (the span lists of the triangle walk, the jittered
// spots, the wave tables), so timing a kernel times its loop alone.
//
// The programs share module-wide pictures and settings (the frame-buffer slots, the engine's
// lists and flags), so each keeps pictures of its own and Enter() points the module-wide ones at
// them before its frames run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class ProgramFrames {
 public:
  ProgramFrames(std::string programName, std::vector<std::string> kernels, int frames,
                std::vector<std::string> outside = {})
      : name(std::move(programName)),
        kernelNames(std::move(kernels)),
        cycle(frames),
        outsideNames(std::move(outside)) {}
  virtual ~ProgramFrames() = default;

  const std::string name;
  const std::vector<std::string> kernelNames;  // Kernel(j, k) runs kernelNames[j]
  const int cycle;                             // frames in one pass through the clock values
  // Work of the frame that no limit kernel does, which Outside(j, k) times apart to show where
  // a frame's time beyond its limit goes (the torus's transform and sort, and its walk's steps
  // from face to face and row to row); none for most programs.
  const std::vector<std::string> outsideNames;

  virtual void Enter() = 0;
  virtual void Frame(int k) = 0;
  virtual void Kernel(int j, int k) = 0;
  virtual void Outside(int, int) {}

  // Frame k drawn by the program and by the kernels from the same state: a text naming what
  // differs, if anything does. Leaves the program's state as after that frame.
  virtual std::optional<std::string> Check(int k) = 0;

  // Every kernel of frame k in order: the frame's whole limit.
  void Limit(int k) {
    for (int j = 0; j < static_cast<int>(kernelNames.size()); ++j) Kernel(j, k);
  }
};

// The five animated programs, set up from the asset pack in the current folder.
std::vector<std::unique_ptr<ProgramFrames>> MakeProgramFrames();

}  // namespace bench
