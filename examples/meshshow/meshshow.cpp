// meshshow FILE: a mesh of any format the suite's mesh import reads (OBJ, STL, PLY, glTF, 3DS,
// OFF, the engine's .cof and more), fitted to the engine's units and tumbling under a light
// that stays with the viewer. One pass draws it: the light map's levels 0..63 are the palette
// indices of a ramp of 64 colours, so the light needs no shade table.
#include <cstdint>

#include "display/pcx.h"      // SetDacColor
#include "display/support.h"  // BigBlock, SetTimerRate
#include "display/video.h"    // mode 13h, the frame buffers
#include "engine/normals.h"   // Calcnormals
#include "engine/pipeline.h"  // NewFrame, ADDOBJECT, SortFaces, DrawFrame
#include "engine/shaping.h"   // MakeLightMap
#include "host/program.h"
#include "meshimport/import.h"  // Import, MakeObject
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/timer.h"

int main(int argc, char** argv) {
  const host::ProgramInfo info{
      .name = "meshshow",
      .summary = "A mesh file, lit and tumbling.",
      .files = "FILE  the mesh: OBJ, STL, PLY, glTF, 3DS, OFF, .cof and the rest Assimp reads",
      .keys = "any key  end",
      .exitCodes = "1  the mesh cannot be read\n2  no FILE, or more than one",
      .operands = "FILE",
      .version = VGA_PROGRAM_VERSION};
  host::Start(argc, argv, info);
  using pc::console::Stream;
  if (host::Operands().size() != 1) {
    pc::console::Write(Stream::Err, "meshshow: one mesh file, please\n" + host::UsageLine(info));
    return 2;
  }
  // Read, cleaned, simplified to the engine's limits if need be and fitted to 59 units: as
  // large as the suite's torus, which fills the screen 200 units away.
  meshimport::Imported imported;
  if (auto error = meshimport::Import(host::Operands()[0], {}, imported)) {
    pc::console::WriteLine(Stream::Err, "meshshow: " + *error);
    return 1;
  }

  engine::StartUp();
  display::SetMode13h();
  for (int i = 0; i < 64; ++i) {  // copper, from black to a bright highlight
    display::SetDacColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                         static_cast<std::uint8_t>(i * 3 / 5), static_cast<std::uint8_t>(i / 3));
  }
  engine::InstallEngine(static_cast<std::uint16_t>(imported.mesh.faces.size()),
                        static_cast<std::uint16_t>(imported.mesh.points.size()));
  engine::Object3D mesh;
  meshimport::MakeObject(imported.mesh, mesh);
  engine::Calcnormals(mesh);
  engine::DrawNegativeFaces = true;  // both windings: a mesh may be open, or wound either way

  display::BigBlock light;
  display::GetBigBlock(light);
  engine::MakeLightMap(light, 0, 0, engine::LightShape::Linear);
  display::AllocBuffer(1);
  display::SetTimerRate(45);  // about 103 ticks a second
  pc::timer::SetTickCount(0);
  do {
    const std::uint32_t t = pc::timer::TickCount();
    engine::NewFrame();
    engine::ADDOBJECT(mesh, static_cast<std::uint16_t>(t * 64), static_cast<std::uint16_t>(t * 128),
                      static_cast<std::uint16_t>(t * 32), 0, 160, 100, -200,
                      engine::ObjectKind::ViewerMapped, light.base, display::Buffer1);
    engine::SortFaces();
    display::FillBuffer(display::Buffer1, 0);
    engine::DrawFrame();  // the frame is drawn out of sight, then shown whole
    display::CopyBuffer(display::Buffer1, display::ScreenBase);
  } while (!pc::KeyPressed());

  display::SetTextMode();
  display::SetTimerRate(0);
  return 0;
}
