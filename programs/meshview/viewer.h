// meshview: any mesh a user has, drawn by the engine exactly as leaftorus draws its torus (the
// light map and texture passes composed through the shade table, programs/torus), tumbling by
// the tick counter, and turned, moved, retextured and redrawn by the user's keys and mouse. The
// routines are here so tests can run them in process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "programs/meshimport/import.h"
#include "programs/torus/torus.h"

namespace meshview {

// The pack's 256x256 pictures that `t` cycles through, when they are in the current folder.
extern const char* const kPackTextures[4];

// What meshview takes from its command line itself; the rest is the common options'.
struct Arguments {
  std::string mesh;     // FILE
  std::string texture;  // --texture=FILE.pcx; empty: the pack's leaves
  meshimport::Settings settings;
  std::vector<std::string> common;  // the program's name first, then the common options
  bool helpOrVersion = false;       // --help, --version or --print-config: answered before FILE
};

// Picks meshview's own arguments out of argv. Returns the error of a bad command line.
std::optional<std::string> SplitArguments(int argc, char** argv, Arguments& arguments);

// The reason a texture file cannot be used: missing, unreadable, or not a 256x256 picture of
// 256 colours.
std::optional<std::string> CheckTexture(const std::string& name);

// How the user sees the mesh, changed by keys and the mouse.
struct Controls {
  std::int32_t turnX = 0, turnY = 0;  // angle units the keys and drags added (wrapping)
  std::int16_t distance = 0;
  std::int16_t nearest = 0, farthest = 0;  // the distance's limits for the mesh's radius
  bool tumbling = true;
  std::uint32_t tumbleAt = 0;     // the tumble's own clock while it stands still
  std::uint32_t tumbleSince = 0;  // ticks spent standing still, taken off the counter
  bool outline = false;
  bool culling = false;
  bool nextTexture = false;  // `t` asked for the next texture
  bool done = false;
};

// The controls a mesh of the given radius starts with: at the torus's distance scaled by the
// radius, so the mesh fills the screen as the torus does.
Controls StartingControls(double radius);

// What a key does; `ticks` is the tick counter now (space stops and restarts the tumble there).
void ApplyKey(Controls& controls, pc::Key key, std::uint32_t ticks);
// What dragging and the wheel do.
void ApplyMotion(Controls& controls, const pc::mouse::Motion& motion);

// The frame's view: the tumble's angles at the tumble's clock plus the user's turns.
torus::View ViewOf(const Controls& controls, std::uint32_t ticks);

// The start-up after the scene's blocks: the engine installed for the mesh's size, the mesh as
// the scene's object with its normals, both windings drawn (as leaftorus draws them).
void PrepareMesh(torus::Scene& scene, const meshimport::FittedMesh& mesh);

// The textures `t` cycles through: the given one (or the pack's leaves) first, then the pack's
// other pictures that are in the current folder. An entry that is empty is the plain grey
// texture, used when no picture is there at all.
std::vector<std::string> TextureCycle(const std::string& given);

// Loads the texture into the scene, shows its colours and builds the shade table from them.
void ShowTexture(torus::Scene& scene, const std::string& name);

// A mesh file dropped on the window: imported with `settings` as the command line's was, and shown
// in place of the mesh shown, as the user sees it now; the title says so. A file that cannot be
// shown is said as at start-up, on standard error and in the title, and the mesh shown stays.
// True when the mesh was replaced.
bool ShowDroppedMesh(torus::Scene& scene, const std::string& path,
                     const meshimport::Settings& settings);

// Frames until q or Escape (or the end of the run): one key read a frame, the mouse's motion,
// the texture cycled on `t`, the meshes dropped on the window imported with `settings`.
void Run(torus::Scene& scene, Controls& controls, const std::vector<std::string>& textures,
         const meshimport::Settings& settings);

}  // namespace meshview
