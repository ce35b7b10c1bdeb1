// The torus frame's two drawing passes and its composition done in one walk of the faces.
//
// The scene draws every face twice with the same screen corners, first from the light map into
// a level buffer, then from the texture into a colour buffer, and composes the screen as
// shade[level << 8 | colour]. Both passes walk the same faces in the same order over the same
// spans, so every pixel's last level and last colour come from the same face: one walk that
// carries both pictures' (u, v) and writes shade[level << 8 | colour] at once, over a screen
// filled with what the empty buffers compose to, gives the very same screen, without the two
// buffer fills, the second walk and the full-screen composition.
#pragma once

#include <cstdint>

#include "display/picture.h"
#include "engine/object.h"

namespace torus {

// True when the faces collected for the frame can be drawn this way: one object, filled, with
// the textured filler and no per-face shift (always so in the torus programs). Otherwise the
// frame must be drawn pass by pass.
bool CanDrawComposed();

// The frame's faces, with the light map (the object entry's source) giving the level and
// `texture` at the object's own normals the colour, composed through `shade` into `screen`.
// Leaves the engine's state as the two passes do: the points' (u, v) replaced by the normals
// and the entry pointed at the texture and `colours`.
void DrawComposed(const engine::Object3D& object, display::Picture texture,
                  display::Picture colours, const std::uint8_t* shade, std::uint8_t background,
                  display::Picture screen);

}  // namespace torus
