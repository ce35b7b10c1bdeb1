// leaftorus: a torus tumbling about three axes, covered with a leaf picture and lit by a radial
// light map that stays fixed to the viewer, drawn by the 3D engine until a key is pressed.
#include "display/pcx.h"
#include "display/shadetable.h"
#include "engine/state.h"
#include "host/program.h"
#include "programs/torus/torus.h"

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "leaftorus",
               .summary = "A leaf-textured, light-mapped torus tumbling until a key is pressed.",
               .files = "torus.cof  the torus (needed)\n"
                        "leaves.pcx  the leaf texture and its colours (missing: drawn black)\n"
                        "fargetab.bla  a shade table of 16384 bytes (needed; then rebuilt "
                        "from the leaves' colours)",
               .keys = "any key  end",
               .exitCodes = "1  the engine's messages, such as \"File not found torus.cof\""});
  engine::StartUp();

  torus::Scene scene;
  torus::PrepareScene(scene);
  engine::DrawNegativeFaces = true;  // faces of both windings are drawn
  display::LoadPcx("leaves.pcx", scene.texture.base.data(), display::kPictureBacking, 0,
                   display::PcxHeader::IntoDestination);
  display::ApplyPalette();
  // The file must exist and hold a whole table, although the table is rebuilt from the leaf
  // picture's palette right after.
  shadetable::LoadShadeTable("fargetab.bla", scene.shadeTable);
  shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
  torus::StartClock();

  torus::Run(scene, -200);
  torus::Finish(scene);
  return 0;
}
