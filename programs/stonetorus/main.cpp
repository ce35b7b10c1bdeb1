// stonetorus: the stone-textured sibling of leaftorus, seen from a little farther away with faces
// of one winding culled. It saves the shade table of the stone palette as "stein.bla".
#include <optional>
#include <string>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "engine/state.h"
#include "host/program.h"
#include "pc/console.h"
#include "pc/files.h"
#include "programs/torus/torus.h"

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "stonetorus",
               .summary = "A stone-textured, light-mapped torus tumbling until a key is "
                          "pressed.",
               .files = "torus.cof  the torus (needed)\n"
                        "stein.pcx  the stone texture and its colours (missing: drawn black)\n"
                        "stein.bla  written from stein.pcx: the shade table rotolight reads",
               .keys = "any key  end",
               .exitCodes = "1  the engine's messages, such as \"File not found torus.cof\"",
               .writes = "stein.bla"});
  engine::StartUp();

  torus::Scene scene;
  torus::PrepareScene(scene);
  const bool pictureLoaded =
      display::LoadPcx("stein.pcx", scene.texture.base.data(), display::kPictureBacking, 0);
  display::ApplyPalette();
  shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
  // Without the picture the table is all zeros (every colour black): it shows the run as it
  // is, but saving it would spoil a good stein.bla, so it is not saved. A table that cannot be
  // saved does not stop the animation either. Both are reported after the run.
  // It goes where the program's own outputs go: beside the files read when the current folder
  // holds them, else into the user's data folder.
  std::optional<std::string> saveProblem;
  if (pictureLoaded) {
    std::string target;
    saveProblem = pc::OwnOutputPath("stein.bla", target);
    if (saveProblem) {
      *saveProblem += ", so stein.bla was not written";
    } else {
      saveProblem = shadetable::SaveShadeTable(target, scene.shadeTable);
    }
  } else {
    const std::string why = pc::WhyUnreadable("stein.pcx").value_or("");
    saveProblem = "stein.pcx could not be read (" +
                  (why.empty() ? pc::NotFound("stein.pcx") : why) +
                  "), so stein.bla was not written";
  }
  torus::StartClock();

  torus::Run(scene, -250);
  torus::Finish(scene);
  if (saveProblem) {
    pc::console::WriteLine(pc::console::Stream::Err, "stonetorus: " + *saveProblem);
  }
  return 0;
}
