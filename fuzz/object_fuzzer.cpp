// An object file through everything the torus programs do with torus.cof: LoadObject, the
// deformation, centring and Calcnormals of the scene's start-up, a frame as stonetorus draws it
// (faces of one winding culled, at a tick where all three angles turn), and the scene's exit.
// The frame is drawn the programs' way, in one walk that composes the screen at once, and again
// by the two passes and the composition it stands for, which must give the same screen.
//
// The worst a frame can cost is the engine's capacity of faces (2001 in this scene) each covering
// the screen (frame_test's FrameCost states it); corpus/object/engine-capacity-of-screen-
// covering-faces.cof is that frame, with the faces' tops far above the screen, and its unit must
// stay within the fuzzer's second. The two passes cost as much again, so they are drawn for
// frames of up to kReferenceFaces faces only.
//
// Promised: a file shorter than its counts stops with run-time error 100; an object beyond the
// engine's capacities or naming a point it does not have stops with the engine's fatal message
// (exit 1), never with an overflowed heap (203: the memory check comes first); the one walk
// gives the screen of the two passes; the light pass leaves only levels of the light map
// (0..63); nothing lands past a picture's 64000 bytes; and the exit gives back every block.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/picture.h"
#include "display/video.h"
#include "engine/objects.h"
#include "engine/state.h"
#include "fuzz/harness.h"
#include "pc/arithmetic.h"
#include "pc/timer.h"
#include "programs/torus/torus.h"

namespace {

constexpr const char* kReader = "LoadObject and the torus scene";
constexpr std::int16_t kDistance = -250;  // stonetorus
constexpr std::uint32_t kTicks = 181;     // the counter the frame reads its angles from
constexpr std::uint32_t kReferenceFaces = 1100;

bool ZeroFrom(const display::Picture& picture, int offset) {
  const std::uint8_t* bytes = picture.data();
  return std::all_of(bytes + offset, bytes + display::kPictureBacking,
                     [](std::uint8_t b) { return b == 0; });
}

// Texture and shade table with every byte telling where it came from, so that a pixel of the
// wrong texel, level or face shows on the screen.
void MarkPictures(torus::Scene& scene) {
  std::uint8_t* texture = scene.texture.base.data();
  for (int i = 0; i < display::kPictureBacking; ++i) {
    texture[i] = static_cast<std::uint8_t>((i & 0xFF) * 7 + (i >> 8) * 13 + 1);
  }
  for (std::size_t i = 0; i < 16384; ++i) {
    scene.shadeTable[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  }
}

std::vector<std::uint8_t> Screen() {
  const std::uint8_t* screen = display::ScreenBase.data();
  fuzz::Require(ZeroFrom(display::ScreenBase, display::kPictureBytes), kReader,
                "a frame wrote past the screen's 64000 bytes");
  return {screen, screen + display::kPictureBytes};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  fuzz::WriteInput("torus.cof", {data, size});
  const auto stop = fuzz::RunToEnd([] {
    engine::StartUp();
    torus::Scene scene;
    torus::PrepareScene(scene);
    MarkPictures(scene);
    torus::StartClock();
    pc::timer::SetTickCount(kTicks);
    torus::DrawFrame(scene, kDistance);
    const std::vector<std::uint8_t> composed = Screen();

    if (engine::FrameFaces <= kReferenceFaces) {
      torus::DrawFrame(scene, kDistance, torus::FrameDrawing::Passes);
      const std::uint8_t* levels = display::Buffer1.data();
      fuzz::Require(std::all_of(levels, levels + display::kPictureBytes,
                                [](std::uint8_t level) { return level < 64; }),
                    kReader, "a light level above 63 in the light pass");
      fuzz::Require(ZeroFrom(display::Buffer1, display::kPictureBytes) &&
                        ZeroFrom(display::Buffer2, display::kPictureBytes),
                    kReader, "a pass wrote past its picture's 64000 bytes");
      fuzz::Require(Screen() == composed, kReader,
                    "the one walk's screen is not the screen of the two passes");
    }
    torus::Finish(scene);
    fuzz::RequireHeapEmpty(kReader);
  });
  fuzz::RequireStop(stop, {1, 100}, kReader);
  // The file's first two words are the highest point and face indices: a file holding all the
  // records they announce is never short, and one holding fewer cannot load.
  if (size < 4) {
    fuzz::Require(stop == 100, kReader, "a file without the two counts did not stop with 100");
  } else {
    const bool whole = size >= engine::ObjectFileBytes(pc::ReadWord(data), pc::ReadWord(data + 2));
    fuzz::Require(whole ? stop != 100 : stop.has_value(), kReader,
                  whole ? "a file holding every record was read as short"
                        : "a file shorter than its counts was loaded");
  }
  return 0;
}
