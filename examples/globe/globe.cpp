// globe: a sphere built point by point, tumbling under a light that stays with the viewer. Each
// frame draws it twice, a light level per pixel from the light map, then a colour per pixel
// from a checkered texture fixed on the sphere, and composes the two through a shade table.
#include <cstdint>

#include "display/pcx.h"         // SetDacColor, Palette
#include "display/shadetable.h"  // BuildShadeTable, ShadePictures
#include "display/support.h"     // BigBlock, SineTable, SetTimerRate
#include "display/video.h"       // mode 13h, the frame buffers
#include "engine/normals.h"      // Calcnormals
#include "engine/objects.h"      // TakeObjectArrays
#include "engine/pipeline.h"     // NewFrame, ADDOBJECT, SortFaces, DrawFrame
#include "engine/shaping.h"      // MakeLightMap
#include "host/program.h"
#include "pc/keyboard.h"
#include "pc/timer.h"

namespace {

constexpr int kRings = 12, kSlices = 24, kRadius = 64;  // bands pole to pole, slices around

// sin of a/2048 of a turn.
float Sin(int a) {
  return display::SineTable[a & 2047];
}

// Rings 0..kRings from pole to pole, kSlices points each (a pole's ring: its points in one place);
// two triangles a quad between rings, their corners running one way round seen from outside.
void BuildSphere(engine::Object3D& sphere) {
  sphere.PointHigh = (kRings + 1) * kSlices - 1;
  sphere.FaceHigh = 2 * kRings * kSlices - 1;
  engine::TakeObjectArrays(sphere);
  auto at = [](int ring, int slice) { return ring * kSlices + slice % kSlices; };
  int f = 0;
  auto face = [&](int a, int b, int c) {
    sphere.VertexA[f] = static_cast<std::uint16_t>(a);
    sphere.VertexB[f] = static_cast<std::uint16_t>(b);
    sphere.VertexC[f++] = static_cast<std::uint16_t>(c);
  };
  for (int r = 0; r <= kRings; ++r) {
    for (int s = 0; s < kSlices; ++s) {
      const int up = r * 1024 / kRings, around = s * 2048 / kSlices;
      sphere.PointX[at(r, s)] = static_cast<std::int16_t>(kRadius * Sin(up) * Sin(around + 512));
      sphere.PointY[at(r, s)] = static_cast<std::int16_t>(kRadius * Sin(up + 512));
      sphere.PointZ[at(r, s)] = static_cast<std::int16_t>(kRadius * Sin(up) * Sin(around));
      if (r == kRings) continue;
      face(at(r, s), at(r, s + 1), at(r + 1, s));
      face(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "globe",
               .summary = "A checkered sphere built in code, lit and tumbling.",
               .keys = "any key  end",
               .version = VGA_PROGRAM_VERSION});
  engine::StartUp();
  display::SetMode13h();

  // The colours: black, a blue ramp (1..127) and a gold one (128..255), written to the DAC and
  // kept for the shade table, which finds among them the nearest to each colour lit.
  display::Palette palette{};
  for (int i = 1; i < 256; ++i) {
    const int t = (i & 127) / 2;  // 0..63 along each ramp
    std::uint8_t* rgb = &palette[3 * i];
    rgb[0] = static_cast<std::uint8_t>(i < 128 ? t / 4 : t);
    rgb[1] = static_cast<std::uint8_t>(i < 128 ? t / 2 : t * 3 / 4);
    rgb[2] = static_cast<std::uint8_t>(i < 128 ? t : t / 5);
    display::SetDacColor(static_cast<std::uint8_t>(i), rgb[0], rgb[1], rgb[2]);
  }
  pc::heap::Block shade = pc::heap::Take(shadetable::kShadeTableBytes);
  shadetable::BuildShadeTable(palette, shade.data());

  // The pictures the faces are filled from: the light map (levels 0..63, brightest at its
  // centre, where a normal faces the viewer) and a 256x256 checkerboard of the two ramps.
  display::BigBlock light, texture;
  display::GetBigBlock(light);
  display::GetBigBlock(texture);
  engine::MakeLightMap(light, 0, 0, engine::LightShape::Linear);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const bool gold = ((u >> 5) ^ (v >> 5)) & 1;
      texture.base[static_cast<std::uint16_t>(v << 8 | u)] =
          static_cast<std::uint8_t>(gold ? 200 + (u & 31) : 72 + (v & 31));
    }
  }

  engine::InstallEngine(2 * kRings * kSlices, (kRings + 1) * kSlices);
  engine::Object3D sphere;
  BuildSphere(sphere);
  engine::Calcnormals(sphere);
  display::AllocBuffer(1);
  display::AllocBuffer(2);
  display::SetTimerRate(45);  // about 103 ticks a second
  pc::timer::SetTickCount(0);
  do {
    const std::uint32_t t = pc::timer::TickCount();
    engine::NewFrame();
    engine::ADDOBJECT(sphere, static_cast<std::uint16_t>(t * 160),
                      static_cast<std::uint16_t>(t * 96), 0, 0, 160, 100, -220,
                      engine::ObjectKind::ViewerMapped, light.base, display::Buffer1);
    engine::SortFaces();
    display::FillBuffer(display::Buffer1, 0);  // level 0 is black, whatever Buffer2 holds
    engine::DrawFrame();              // Buffer1: the light level of each pixel of the sphere
    engine::SetObjectMap(sphere, 1);  // the texture turns with the sphere
    engine::ObjectTable[1].Source = texture.base;
    engine::ObjectTable[1].Target = display::Buffer2;
    engine::DrawFrame();  // Buffer2: the texture's colour of each pixel
    shadetable::ShadePictures(display::Buffer1, display::Buffer2, shade.data(),
                              display::ScreenBase);
  } while (!pc::KeyPressed());

  display::SetTextMode();  // what the program took from the heap goes with it
  display::SetTimerRate(0);
  return 0;
}
