// The tumbling, light-mapped torus that leaftorus and stonetorus both draw: what they hold, the
// start-up steps they share, one frame (two drawing passes composed through the shade table) and
// the exit. meshview draws its mesh through the same scene, seen as its keys say.
#pragma once

#include <cstdint>

#include "display/support.h"
#include "engine/object.h"
#include "engine/state.h"
#include "pc/heap.h"

namespace torus {

struct Scene {
  pc::heap::Block shadeBlock;          // the 16384-byte heap block of the shade table
  std::uint8_t* shadeTable = nullptr;  // its bytes
  display::BigBlock lightMap;          // radial light map: source of the first pass
  display::BigBlock texture;           // the 256x256 picture: source of the second pass
  engine::Object3D torus;              // the torus, or the mesh meshview shows
};

// How a frame sees the object: its turns, its distance (negative, in front of the viewer), and
// how its faces are drawn (filled, or outlined in `colour`, a light level and a palette index at
// once, since both passes draw the lines).
struct View {
  std::uint16_t ax, ay, az;
  std::int16_t distance;
  engine::ObjectKind kind = engine::ObjectKind::ViewerMapped;
  std::uint8_t colour = 0;
};

// The engine as both torus programs install it: room for the pack's torus, 2000 faces and 1000
// points (the capacities are highest indices, so one more of each would fit; a mesh made for
// these programs, mesh2cof --for=torus, keeps to the pack torus's counts).
constexpr std::uint16_t kFaceCapacity = 2000;
constexpr std::uint16_t kPointCapacity = 1000;

// The tumble: angle units a tick about each axis. x turns once every 256 ticks (about 2.5 s at
// the raised timer rate), y every 1024, z every 2048.
constexpr std::uint32_t kTurnX = 256, kTurnY = 64, kTurnZ = 32;

// The blocks and the screen: the shade-table block, the light map, the texture block, mode 13h
// and the two frame buffers.
void PrepareBlocks(Scene& scene);

// The start-up both torus programs share, before their own picture and table: the blocks, the
// engine, and "torus.cof" loaded, deformed, centred and given normals.
void PrepareScene(Scene& scene);

// The end of the start-up: the screen cleared, the timer at about 103 ticks a second, the depth
// limit, and the tick counter zeroed.
void StartClock();

// How a frame reaches the screen: the level pass into Buffer1, the texture pass into Buffer2
// and the screen composed through the shade table (Passes); or the same screen from one walk of
// the faces that writes the composed pixels (Composed, composed_frame.h), which leaves the two
// buffers as they were and is taken whenever the frame allows it (filled faces).
enum class FrameDrawing { Composed, Passes };

// One frame of the object as `view` sees it: its faces collected and sorted, then drawn.
void DrawView(Scene& scene, const View& view, FrameDrawing drawing = FrameDrawing::Composed);

// One frame of the tumble: the angles from the tick counter, then DrawView.
void DrawFrame(Scene& scene, std::int16_t distance, FrameDrawing drawing = FrameDrawing::Composed);

// Frames until a key is waiting.
void Run(Scene& scene, std::int16_t distance);

// Text mode, every block given back in order, the timer at its default rate.
void Finish(Scene& scene);

}  // namespace torus
