// The mesh viewer's routines; see viewer.h.
#include "programs/meshview/viewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "display/pcx.h"
#include "display/picture.h"
#include "display/shadetable.h"
#include "engine/normals.h"
#include "engine/objects.h"
#include "engine/state.h"
#include "host/options.h"
#include "host/program.h"
#include "pc/arithmetic.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/timer.h"

namespace meshview {
namespace {

using pc::Key;
namespace scan = pc::scan;

constexpr std::int32_t kKeyTurn = 1024;      // a 64th of a turn a key press
// At 65536 units a turn, 512 pixels dragged make a full turn and 8 pixels equal one key press.
constexpr std::int32_t kDragTurn = 128;      // angle units a screen pixel dragged
constexpr std::uint8_t kOutlineColour = 63;  // the brightest level, and a palette index
constexpr std::uint8_t kGreyTexel = 160;     // the plain texture's one colour

// The torus's own distance and radius: a mesh of radius R is seen from 200 R / 59.
constexpr double kTorusDistance = 200;

std::uint16_t PcxWord(const std::uint8_t* header, int at) {
  return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8);
}

// Nearer or farther by a sixteenth, at least one unit, within the limits.
void Move(Controls& c, bool nearer) {
  // Distances are negative, so nearer means a smaller magnitude: from -200 one step nearer gives
  // -187 and one farther -213, both cut towards zero. The products need int: 16 * -28000 does not
  // fit 16 bits.
  const int d = c.distance;
  int next = nearer ? d * 15 / 16 : d * 16 / 15;
  // Cutting towards zero can swallow a step away from the viewer: at -5, -80 / 15 is -5 again, so
  // one unit more is taken to give -6.
  if (next == d) next += nearer ? 1 : -1;
  c.distance = static_cast<std::int16_t>(std::clamp(next, int{c.farthest}, int{c.nearest}));
}

// The unsigned subtraction stays right when the tick counter wraps past zero.
std::uint32_t TumbleClock(const Controls& c, std::uint32_t ticks) {
  return c.tumbling ? ticks - c.tumbleSince : c.tumbleAt;
}

void ShowGrey(torus::Scene& scene) {
  display::Palette grey{};
  for (int i = 0; i < 256; ++i) {
    const auto level = pc::Narrow<std::uint8_t>(i / 4);
    grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = level;
    display::SetDacColor(pc::Narrow<std::uint8_t>(i), level, level, level);
  }
  std::memset(scene.texture.base.data(), kGreyTexel, display::kPictureBacking);
  shadetable::BuildShadeTable(grey, scene.shadeTable);
}

}  // namespace

const char* const kPackTextures[4] = {"leaves.pcx", "stein.pcx", "x_stein.pcx", "32phong.pcx"};

std::optional<std::string> SplitArguments(int argc, char** argv, Arguments& arguments) {
  arguments.common.assign(1, argc > 0 ? argv[0] : "meshview");
  bool operandsOnly = false;  // after "--", a name that begins with "-" is a file's
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string error;
    if (arg == "--" && !operandsOnly) {
      operandsOnly = true;
    } else if (operandsOnly) {
      if (!arguments.mesh.empty()) {
        return "one mesh at a time: '" + std::string(arg) + "' besides '" + arguments.mesh + "'";
      }
      arguments.mesh = arg;
    } else if (meshimport::TakeSetting(argc, argv, i, arguments.settings, error)) {
      if (!error.empty()) return error;
    } else if (arg == "--texture" || arg.starts_with("--texture=")) {
      const bool inline_ = arg.size() > 9;
      if (!inline_ && (i + 1 >= argc || argv[i + 1][0] == '-')) {
        return "option '--texture' needs a value (FILE.pcx)";
      }
      arguments.texture = inline_ ? std::string(arg.substr(10)) : std::string(argv[++i]);
      if (arguments.texture.empty()) return "option '--texture' needs a value (FILE.pcx)";
    } else if (arg.size() > 1 && arg[0] == '-') {
      arguments.common.emplace_back(arg);
      if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V" ||
          arg == "--print-config")
        arguments.helpOrVersion = true;
      if (host::TakesNextValue(arg) && i + 1 < argc && argv[i + 1][0] != '-')
        arguments.common.emplace_back(argv[++i]);
    } else if (arguments.mesh.empty()) {
      arguments.mesh = arg;
    } else {
      return "one mesh at a time: '" + std::string(arg) + "' besides '" + arguments.mesh + "'";
    }
  }
  if (arguments.mesh.empty() && !arguments.helpOrVersion) return "no mesh file given";
  return std::nullopt;
}

std::optional<std::string> CheckTexture(const std::string& name) {
  constexpr std::size_t kLeast = 128 + 1 + 768;  // header, palette marker, palette
  std::uint8_t header[kLeast];
  const pc::FileRead read = pc::ReadFilePrefix(name, header, sizeof header);
  if (read.outcome == pc::FileRead::Missing) return name + ": not found";
  if (read.outcome == pc::FileRead::Unreadable) return read.error;
  if (read.bytes < kLeast || header[0] != 10) return name + ": not a PCX picture";
  if (header[3] != 8 || header[65] != 1) return name + ": not a picture of 256 colours";
  const int width = PcxWord(header, 8) - PcxWord(header, 4) + 1;
  const int height = PcxWord(header, 10) - PcxWord(header, 6) + 1;
  if (width != 256 || height != 256 || PcxWord(header, 66) != 256) {
    return name + ": " + std::to_string(width) + "x" + std::to_string(height) +
           ", not the 256x256 a texture is";
  }
  return std::nullopt;
}

// Distances are negative, with farthest below nearest. For radius 59 the limits are -31941 and -78
// and the start is -200; for radius 1 the scaled start of -3 is closer than the nearest, -5, and
// is clamped to it.
Controls StartingControls(double radius) {
  Controls c;
  // In front of the viewer by a quarter of the radius at the nearest (closer, the near side
  // would pass the viewer); at the farthest every depth still fits 16 bits.
  c.nearest = static_cast<std::int16_t>(-std::lround(radius * 1.25 + 4));
  c.farthest = static_cast<std::int16_t>(-std::lround(32000 - radius));
  const long start = -std::lround(kTorusDistance * radius / meshimport::kDefaultRadius);
  c.distance = static_cast<std::int16_t>(std::clamp(start, long{c.farthest}, long{c.nearest}));
  return c;
}

// Scan codes are tried first and return at once, so the character is looked at only for keys the
// first switch does not handle.
void ApplyKey(Controls& c, Key key, std::uint32_t ticks) {
  // The engine's screen mirrors x (positive x lands left of the centre): a turn to the right
  // is a negative turn about y, and a turn upwards a negative turn about x.
  switch (key.scanCode) {
    case scan::kUp:
      c.turnX -= kKeyTurn;
      return;
    case scan::kDown:
      c.turnX += kKeyTurn;
      return;
    case scan::kLeft:
      c.turnY += kKeyTurn;
      return;
    case scan::kRight:
      c.turnY -= kKeyTurn;
      return;
    case scan::kPageUp:
      Move(c, true);
      return;
    case scan::kPageDown:
      Move(c, false);
      return;
    case scan::kEscape:
      c.done = true;
      return;
    default:
      break;
  }
  switch (key.character) {
    case '+':
    case '=':
      Move(c, true);
      break;
    case '-':
    case '_':
      Move(c, false);
      break;
    case ' ':
      // Both branches work with the state before the flip below. Stopped at tick 500 with
      // tumbleSince 0, the clock holds 500; restarted at tick 800, tumbleSince becomes 300 and the
      // clock goes on from 500 without a jump.
      if (c.tumbling) {
        c.tumbleAt = TumbleClock(c, ticks);
      } else {
        c.tumbleSince = ticks - c.tumbleAt;
      }
      c.tumbling = !c.tumbling;
      break;
    case 't':
    case 'T':
      c.nextTexture = true;
      break;
    case 'o':
    case 'O':
      c.outline = !c.outline;
      break;
    case 'c':
    case 'C':
      c.culling = !c.culling;
      break;
    case 'q':
    case 'Q':
    case '\x03':  // Ctrl-C typed in the window, where it is a key
      c.done = true;
      break;
    default:
      break;
  }
}

void ApplyMotion(Controls& c, const pc::mouse::Motion& motion) {
  c.turnY -= motion.dragX * kDragTurn;  // dragged right: the near side follows the mouse
  c.turnX += motion.dragY * kDragTurn;
  for (int notch = 0; notch < std::abs(motion.wheel); ++notch) Move(c, motion.wheel > 0);
}

torus::View ViewOf(const Controls& c, std::uint32_t ticks) {
  const std::uint32_t t = TumbleClock(c, ticks);
  torus::View view{};
  // The sum is formed in wrapping 32-bit arithmetic and cut to 16 bits, which keeps the angle
  // modulo one turn: a turnX of -1024 alone gives 64512, a 64th of a turn backwards.
  view.ax = static_cast<std::uint16_t>(t * torus::kTurnX + static_cast<std::uint32_t>(c.turnX));
  view.ay = static_cast<std::uint16_t>(t * torus::kTurnY + static_cast<std::uint32_t>(c.turnY));
  view.az = static_cast<std::uint16_t>(t * torus::kTurnZ);
  view.distance = c.distance;
  view.kind = c.outline ? engine::ObjectKind::Outline : engine::ObjectKind::ViewerMapped;
  view.colour = c.outline ? kOutlineColour : 0;
  return view;
}

void PrepareMesh(torus::Scene& scene, const meshimport::FittedMesh& mesh) {
  torus::PrepareBlocks(scene);
  // The counts are passed less one, so the mesh needs at least one face and one point: 12 faces
  // pass 11, but none would wrap to 65535.
  engine::InstallEngine(static_cast<std::uint16_t>(mesh.faces.size() - 1),
                        static_cast<std::uint16_t>(mesh.points.size() - 1));
  meshimport::MakeObject(mesh, scene.torus);
  engine::Calcnormals(scene.torus);
  engine::DrawNegativeFaces = true;  // faces of both windings are drawn
}

std::vector<std::string> TextureCycle(const std::string& given) {
  std::vector<std::string> cycle;
  if (!given.empty()) cycle.push_back(given);
  for (const char* name : kPackTextures) {
    if (name != given && pc::CanOpenForReading(name)) cycle.emplace_back(name);
  }
  if (cycle.empty()) cycle.emplace_back();
  return cycle;
}

void ShowTexture(torus::Scene& scene, const std::string& name) {
  if (name.empty()) {
    ShowGrey(scene);
    return;
  }
  display::LoadPcx(name, scene.texture.base.data(), display::kPictureBacking, 0);
  display::ApplyPalette();
  // Built from PcxPalette, which LoadPcx fills, so the table must follow the load.
  shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
}

bool ShowDroppedMesh(torus::Scene& scene, const std::string& path,
                     const meshimport::Settings& settings) {
  meshimport::Imported imported;
  if (auto error = meshimport::Import(path, settings, imported)) {
    pc::console::WriteLine(pc::console::Stream::Err, "meshview: " + *error);
    host::Notice(*error);
    return false;
  }
  if (imported.simplified) {
    pc::console::WriteLine(pc::console::Stream::Err,
                           "meshview: " + meshimport::SimplificationNote(path, imported));
  }
  // The engine's lists are sized for the mesh: the old mesh and its lists go before the new
  // ones are taken, so a mesh that fitted the heap at start-up fits it here.
  engine::RemoveEngine();
  engine::FreeObject(scene.torus);
  engine::InstallEngine(static_cast<std::uint16_t>(imported.mesh.faces.size() - 1),
                        static_cast<std::uint16_t>(imported.mesh.points.size() - 1));
  meshimport::MakeObject(imported.mesh, scene.torus);
  engine::Calcnormals(scene.torus);
  host::Notice("showing " + path.substr(path.rfind('/') + 1));
  return true;
}

void Run(torus::Scene& scene, Controls& controls, const std::vector<std::string>& textures,
         const meshimport::Settings& settings) {
  std::size_t shown = 0;
  do {
    for (std::string dropped; host::TakeDroppedFile(dropped);) {
      ShowDroppedMesh(scene, dropped, settings);
    }
    engine::DrawNegativeFaces = !controls.culling;
    torus::DrawView(scene, ViewOf(controls, pc::timer::TickCount()));
    if (pc::KeyPressed()) {
      ApplyKey(controls, pc::ReadKey(), pc::timer::TickCount());
    }
    ApplyMotion(controls, pc::mouse::ReadMotion());
    if (controls.nextTexture) {
      controls.nextTexture = false;
      shown = (shown + 1) % textures.size();
      ShowTexture(scene, textures[shown]);
    }
  } while (!controls.done);
}

}  // namespace meshview
