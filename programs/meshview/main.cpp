// meshview: any mesh a user has, lit and textured by the engine, turned by keys and the mouse.
//   meshview [options] FILE [--texture=FILE.pcx] [--radius=R] [--faces=N]
#include <string>
#include <vector>

#include "engine/state.h"
#include "host/program.h"
#include "pc/console.h"
#include "pc/files.h"
#include "programs/meshview/viewer.h"
#include "programs/torus/torus.h"

namespace {

using pc::console::Stream;

// Display text only: SplitArguments and ApplyKey never read it, so an option or key changed there
// has to be changed here by hand.
const host::ProgramInfo kInfo{
    .name = "meshview",
    .summary =
        "A mesh file (OBJ, STL, PLY, glTF, 3DS, OFF and every other format Assimp reads,\n"
        "the engine's .cof, asc2cof's .asc), lit and textured as leaftorus draws its torus.",
    .files =
        "FILE  the mesh (needed)\n"
        "leaves.pcx  the texture unless --texture names one (missing: plain grey)\n"
        "stein.pcx, x_stein.pcx, 32phong.pcx  the pack's other textures, for t",
    .keys =
        "arrows, mouse drag  turn the mesh\n"
        "+ and -, PgUp and PgDn, wheel  nearer and farther\n"
        "space  stop and restart the tumble\n"
        "t  the next texture\n"
        "o  outlines on and off\n"
        "c  back faces culled or drawn\n"
        "drop a mesh file  window: shown in place of this one\n"
        "q, Escape  end",
    .exitCodes =
        "1  the mesh cannot be read, holds no triangles or cannot be brought within the\n"
        "engine's limits; the texture is not a 256x256 picture of 256 colours",
    .operands = "FILE",
    .options =
        "--texture=FILE.pcx  the texture, a 256x256 picture of 256 colours\n"
        "--radius=R  the farthest point R units from the centre, 1 to 4000 (default 59)\n"
        "--faces=N  simplify to at most N faces, 1 to 65535 (more are simplified anyway)"};

// Hands `code` back so that main can report and leave in one return statement.
int Fail(const std::string& message, int code) {
  pc::console::WriteLine(Stream::Err, "meshview: " + message);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  meshview::Arguments arguments;
  // A bad command line ends with 2, while a mesh or texture that cannot be used ends with 1.
  if (auto error = meshview::SplitArguments(argc, argv, arguments)) {
    return Fail(*error + "\n" + host::UsageLine(kInfo) +
                    "'meshview --help' lists the options, keys and files.",
                2);
  }
  // These pointers reach into the strings of arguments.common, which must stay unchanged as long
  // as they are used.
  std::vector<char*> common;
  for (std::string& arg : arguments.common) common.push_back(arg.data());
  // SplitArguments lets FILE be missing with these options, so this has to come before Import,
  // which would get an empty name.
  if (arguments.helpOrVersion) host::Start(static_cast<int>(common.size()), common.data(), kInfo);

  // The mesh and the texture are read before any window opens, so a bad file is said plainly.
  meshimport::Imported imported;
  if (auto error = meshimport::Import(arguments.mesh, arguments.settings, imported)) {
    return Fail(*error, 1);
  }
  // A note comes with a mesh that was read, so it is printed and the run goes on.
  if (!imported.note.empty()) {
    pc::console::WriteLine(Stream::Err, "meshview: " + imported.note);
  }
  if (imported.simplified) {
    pc::console::WriteLine(Stream::Err,
                           "meshview: " + meshimport::SimplificationNote(arguments.mesh, imported));
  }
  // Only a texture the user named can end the run; TextureCycle just leaves out pack pictures that
  // cannot be opened.
  if (!arguments.texture.empty()) {
    if (auto error = meshview::CheckTexture(arguments.texture)) return Fail(*error, 1);
  }

  // Every failure return lies above this line, so none of them has to call torus::Finish.
  host::Start(static_cast<int>(common.size()), common.data(), kInfo);
  engine::StartUp();
  const std::vector<std::string> textures = meshview::TextureCycle(arguments.texture);
  // The cycle always has a first entry: with no picture at all it is one empty name, which
  // ShowTexture draws as grey.
  if (textures.front().empty()) {
    pc::console::WriteLine(Stream::Err, "meshview: no texture here (leaves.pcx " +
                                            pc::NotFound("leaves.pcx") +
                                            "): the mesh is drawn in grey");
  }
  torus::Scene scene;
  // Needs at least one face and one point, since InstallEngine is passed each count less one. It
  // also runs PrepareBlocks on the scene, before ShowTexture fills the texture and shade table.
  meshview::PrepareMesh(scene, imported.mesh);
  meshview::ShowTexture(scene, textures.front());
  torus::StartClock();
  // Distances are negative, farther being lower: radius 59 starts at -200, between -78 and -31941.
  // Radius 1 would start at -3 but is held at its nearest, -5.
  meshview::Controls controls = meshview::StartingControls(arguments.settings.radius);
  // Run counts from entry 0 as the texture already shown, so the first `t` moves to entry 1, or
  // back to 0 if it is alone.
  meshview::Run(scene, controls, textures, arguments.settings);
  torus::Finish(scene);
  return 0;
}
