// The torus scene shared by leaftorus and stonetorus; see torus.h.
#include "programs/torus/torus.h"

#include "display/shadetable.h"
#include "display/video.h"
#include "engine/addobject.h"
#include "engine/frame.h"
#include "engine/normals.h"
#include "engine/objects.h"
#include "engine/shaping.h"
#include "engine/sort.h"
#include "engine/state.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "programs/torus/composed_frame.h"

namespace torus {

void PrepareBlocks(Scene& scene) {
  scene.shadeBlock = pc::heap::Take(shadetable::kShadeTableBytes);
  scene.shadeTable = scene.shadeBlock.data();
  display::GetBigBlock(scene.lightMap);
  display::GetBigBlock(scene.texture);
  engine::MakeLightMap(scene.lightMap, 0, 0, engine::LightShape::Linear);
  display::SetMode13h();
  display::AllocBuffer(1);
  display::AllocBuffer(2);
}

void PrepareScene(Scene& scene) {
  PrepareBlocks(scene);
  engine::InstallEngine(kFaceCapacity, kPointCapacity);
  engine::LoadObject("torus.cof", scene.torus);
  engine::DeformObject(scene.torus, 100, 80, 100, 20, 10, 30);
  engine::CentreObject(scene.torus);
  engine::Calcnormals(scene.torus);
}

void StartClock() {
  display::FillBuffer(display::ScreenBase, 0);
  display::SetTimerRate(45);     // divisor 11565: about 103.17 ticks a second
  engine::DepthLimitHigh = 480;  // every depth key is -3 or less: this drops no face
  pc::timer::SetTickCount(0);
}

// Never inlined into the loops that call it (Run, meshview's): the browser build leaves it out
// of what ASYNCIFY rewrites, which takes a function of its own (CMakeLists.txt here).
[[gnu::noinline]] void DrawView(Scene& scene, const View& view, FrameDrawing drawing) {
  const std::uint8_t background = scene.shadeTable[0];
  engine::NewFrame();
  // Centred on the screen; with filled faces the light stays with the viewer.
  engine::ADDOBJECT(scene.torus, view.ax, view.ay, view.az, view.colour, 160, 100, view.distance,
                    view.kind, scene.lightMap.base, display::Buffer1);
  engine::SortFaces();
  if (drawing == FrameDrawing::Composed && CanDrawComposed()) {
    DrawComposed(scene.torus, scene.texture.base, display::Buffer2, scene.shadeTable, background,
                 display::ScreenBase);
    return;
  }

  display::FillBuffer(display::Buffer2, background);
  display::FillBuffer(display::Buffer1, 0);
  engine::DrawFrame();  // Buffer1: a light level per pixel of the object

  engine::SetObjectMap(scene.torus, 1);  // the texture is fixed to the surface
  engine::ObjectTable[1].Source = scene.texture.base;
  engine::ObjectTable[1].Target = display::Buffer2;
  engine::DrawFrame();  // Buffer2: a texture colour per pixel, the background elsewhere

  shadetable::ShadePictures(display::Buffer1, display::Buffer2, scene.shadeTable,
                            display::ScreenBase);
}

void DrawFrame(Scene& scene, std::int16_t distance, FrameDrawing drawing) {
  // The counter is read anew for each angle, as the timer may tick in between.
  View view{};
  view.ax = static_cast<std::uint16_t>(pc::timer::TickCount() * kTurnX);
  view.az = static_cast<std::uint16_t>(pc::timer::TickCount() * kTurnZ);
  view.ay = static_cast<std::uint16_t>(pc::timer::TickCount() * kTurnY);
  view.distance = distance;
  DrawView(scene, view, drawing);
}

void Run(Scene& scene, std::int16_t distance) {
  do {
    DrawFrame(scene, distance);
  } while (!pc::KeyPressed());
}

void Finish(Scene& scene) {
  display::SetTextMode();
  display::FreeBigBlock(scene.lightMap);
  display::FreeBigBlock(scene.texture);
  engine::RemoveEngine();
  display::FreeBuffer(1);
  display::FreeBuffer(2);
  pc::heap::Give(scene.shadeBlock);
  engine::FreeObject(scene.torus);
  display::SetTimerRate(0);
}

}  // namespace torus
