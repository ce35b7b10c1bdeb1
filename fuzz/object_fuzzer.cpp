// An object file through everything the torus programs do with torus.cof: LoadObject, the
// deformation, centring and Calcnormals of the scene's start-up, a frame as stonetorus draws it
// (faces of one winding culled, at a tick where all three angles turn), and the scene's exit.
//
// The worst a frame can cost is the engine's capacity of faces (2001 in this scene) each covering
// the screen, in both passes; corpus/object/engine-capacity-of-screen-covering-faces.cof is that
// frame, with the faces' tops far above the screen, and must stay within the fuzzer's second.
//
// Promised: a file shorter than its counts stops with run-time error 100; an object beyond the
// engine's capacities or naming a point it does not have stops with the engine's fatal message
// (exit 1), never with an overflowed heap (203: the memory check comes first); the frame's
// light pass leaves only levels of the light map (0..63), the texture pass covers every pixel the
// light pass lit, nothing lands past a picture's 64000 bytes, and the exit gives back every
// block.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/picture.h"
#include "display/video.h"
#include "engine/state.h"
#include "fuzz/harness.h"
#include "platform/timer.h"
#include "programs/torus/torus.h"

namespace {

constexpr const char* kReader = "LoadObject and the torus scene";
constexpr std::uint8_t kTexel = 200;  // no light level is this high

constexpr std::int16_t kDistance = -250;  // stonetorus
constexpr std::uint32_t kTicks = 181;     // the counter the frame reads its angles from

bool ZeroFrom(const std::uint8_t* picture, int offset) {
  return std::all_of(picture + offset, picture + display::kPictureBacking,
                     [](std::uint8_t b) { return b == 0; });
}

void CheckFrame() {
  const std::uint8_t* levels = display::Buffer1.data();
  const std::uint8_t* colours = display::Buffer2.data();
  for (int p = 0; p < display::kPictureBytes; ++p) {
    fuzz::Require(levels[p] < 64, kReader, "a light level above 63 in the light pass");
    fuzz::Require(colours[p] == 0 || colours[p] == kTexel, kReader,
                  "the texture pass wrote what is neither texture nor background");
    fuzz::Require(levels[p] == 0 || colours[p] == kTexel, kReader,
                  "the texture pass missed a pixel the light pass lit");
  }
  fuzz::Require(
      ZeroFrom(levels, display::kPictureBytes) && ZeroFrom(colours, display::kPictureBytes),
      kReader, "a frame wrote past the picture's 64000 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  fuzz::WriteInput("torus.cof", {data, size});
  const auto stop = fuzz::RunToEnd([] {
    engine::StartUp();
    torus::Scene scene;
    torus::PrepareScene(scene);
    std::memset(scene.texture.base.data(), kTexel, display::kPictureBacking);
    torus::StartClock();
    platform::timer::SetTickCount(kTicks);
    torus::DrawFrame(scene, kDistance);
    CheckFrame();
    torus::Finish(scene);
    fuzz::RequireHeapEmpty(kReader);
  });
  fuzz::RequireStop(stop, {1, 100}, kReader);
  // The file's first two words are the highest point and face indices: a file holding all the
  // records they announce is never short, and one holding fewer cannot load.
  if (size < 4) {
    fuzz::Require(stop == 100, kReader, "a file without the two counts did not stop with 100");
  } else {
    const std::size_t points = (data[0] | data[1] << 8) + 1u;
    const std::size_t faces = (data[2] | data[3] << 8) + 1u;
    const bool whole = size >= 4 + 6 * points + 6 * faces;
    fuzz::Require(whole ? stop != 100 : stop.has_value(), kReader,
                  whole ? "a file holding every record was read as short"
                        : "a file shorter than its counts was loaded");
  }
  return 0;
}
