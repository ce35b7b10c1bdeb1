// The tumbling, light-mapped torus that leaftorus and stonetorus both draw: what they hold, the
// start-up steps they share, one frame (two drawing passes composed through the shade table) and
// the exit.
#pragma once

#include <cstdint>

#include "display/support.h"
#include "engine/object.h"
#include "platform/heap.h"

namespace torus {

struct Scene {
  platform::heap::Block shadeBlock;    // 16384 bytes, the shade table
  std::uint8_t* shadeTable = nullptr;  // its bytes
  display::BigBlock lightMap;          // radial light map: source of the first pass
  display::BigBlock texture;           // the 256x256 picture: source of the second pass
  engine::Object3D torus;
};

// The start-up both programs share, before their own picture and table: the shade-table block,
// the light map, mode 13h and the frame buffers, the engine, and "torus.cof" loaded, deformed,
// centred and given normals.
void PrepareScene(Scene& scene);

// The end of the start-up: the screen cleared, the timer at about 103 ticks a second, the depth
// limit, and the tick counter zeroed.
void StartClock();

// One frame: angles from the tick counter, the level pass into Buffer1, the texture pass into
// Buffer2, and the screen composed through the shade table.
void DrawFrame(Scene& scene, std::int16_t distance);

// Frames until a key is waiting.
void Run(Scene& scene, std::int16_t distance);

// Text mode, every block given back in order, the timer at its default rate.
void Finish(Scene& scene);

}  // namespace torus
