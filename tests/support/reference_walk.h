// A reference for the triangle walk and its three span writers, written as plainly as the rules
// read: whole-number arithmetic in 64 bits with every wrap made explicit, one pixel at a time, no
// template and no grouping except where a writer's grouping is part of what it draws. Tests hold
// the engine's fillers against it on many random triangles, so a change to the walk or a writer
// that alters a single pixel shows, whatever shape the optimised code takes.
#pragma once

#include <cstdint>

namespace testing_support {

struct ReferenceCorner {
  int u, v, x, y;
};

enum class ReferenceWriter {
  Gouraud,    // the pixel is top(v)
  Textured,   // the pixel is source[top(v) * 256 + top(u)]; count mod 4 singles, then groups of
              // four read before any of them is written
  Displaced,  // as Textured with the offset maps added to top(u) and top(v), one pixel at a time
};

struct ReferenceTriangle {
  ReferenceCorner corners[3];  // vertex1..vertex3: their numbering decides ties
  std::uint8_t* target;        // 65536 bytes
  const std::uint8_t* source;  // 65536 bytes; may be the target itself
  const std::uint8_t* mapU;    // Displaced only
  const std::uint8_t* mapV;
};

void ReferenceFill(ReferenceWriter writer, const ReferenceTriangle& triangle);

}  // namespace testing_support
