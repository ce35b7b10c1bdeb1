// The asset pack: deterministic, every file of the size and shape its program expects, the
// pictures readable by independent PCX readers, and the torus fit for the engine and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "engine/object.h"
#include "engine/shaping.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mesh.h"
#include "tools/makeassets/pcx_writer.h"
#include "tools/makeassets/pictures.h"

namespace {

using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;

std::string AssetFile(const std::string& name) {
  return testing_support::AssetDir() + "/" + name;
}

constexpr const char* kPackFiles[] = {"leaves.pcx", "stein.pcx",    "x_stein.pcx", "32phong.pcx",
                                      "grit.pcx",   "lens1_.pcx",   "anyh.pcx",    "shado.pcx",
                                      "stein.bla",  "fargetab.bla", "torus.asc"};

TEST(AssetPack, IsTheSameOnEveryRun) {
  TempDir first, second;
  for (const TempDir* dir : {&first, &second}) {
    const auto run = RunProgram("makeassets", {dir->Path().string()}, "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  for (const char* name : kPackFiles) {
    SCOPED_TRACE(name);
    const Bytes a = ReadBytes(first.File(name));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadBytes(second.File(name)));
    EXPECT_EQ(a, ReadBytes(AssetFile(name))) << "the build's pack is out of date";
  }
}

// An option is never taken for the folder to fill: --help answers, anything else is refused.
TEST(AssetPack, OptionsAreAnsweredAndNoFolderIsMadeOfThem) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
  };
  const Case kCases[] = {{{"--help"}, 0, "usage: makeassets FOLDER\n"},
                         {{"-h"}, 0, "usage: makeassets FOLDER\n"},
                         {{"--version"}, 2, ""},
                         {{}, 2, ""},
                         {{"a", "b"}, 2, ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const auto run = RunProgram("makeassets", c.args, dir.Path().string());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out);
    if (c.exitCode != 0) {
      EXPECT_EQ(run.err, "usage: makeassets FOLDER\n");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// ---------------------------------------------------------------------------------------------
// Pictures as the programs load them.

int Word(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

struct Decoded {
  Bytes pixels;  // what LoadPcx wrote, from offset 0
  display::Palette palette;
};

// Loads the file twice into a 64 KB block, once over 00h and once over FFh: a byte LoadPcx wrote
// is the same both times, an untouched one is not. Fails unless exactly the first `expected`
// bytes were written.
Decoded LoadThroughLoadPcx(const std::string& path, std::size_t expected) {
  Bytes over0(65536, 0x00), overFF(65536, 0xFF);
  display::LoadPcx(path, over0.data(), over0.size(), 0);
  display::LoadPcx(path, overFF.data(), overFF.size(), 0);
  std::size_t written = 0;
  while (written < over0.size() && over0[written] == overFF[written]) ++written;
  EXPECT_EQ(written, expected) << "decoded bytes";
  for (std::size_t i = written; i < over0.size(); ++i) {
    if (over0[i] == overFF[i]) {
      ADD_FAILURE() << "a byte written past the picture at " << i;
      break;
    }
  }
  over0.resize(std::min(written, expected));
  return {over0, display::PcxPalette};
}

struct PictureCase {
  const char* name;
  int width, height;
  makeassets::IndexedImage (*make)();
};
const PictureCase kPictures[] = {
    {"leaves.pcx", 256, 256, makeassets::LeafTexture},
    {"stein.pcx", 256, 256, makeassets::StoneTexture},
    {"x_stein.pcx", 256, 256, makeassets::TunnelStoneTexture},
    {"32phong.pcx", 256, 256, makeassets::LightTexture},
    {"grit.pcx", 320, 200, makeassets::GritPicture},
    {"lens1_.pcx", 64, 48, makeassets::LensImage},
    {"anyh.pcx", 320, 200, makeassets::LensPicture},
    {"shado.pcx", 320, 200, makeassets::ShadowPicture},
};

TEST(AssetPictures, HeadersDescribeOnePlaneOf8BitsAtTheBlockWidth) {
  for (const auto& c : kPictures) {
    SCOPED_TRACE(c.name);
    const Bytes file = ReadBytes(AssetFile(c.name));
    ASSERT_GT(file.size(), 897u);
    EXPECT_EQ(file[0], 0x0A);  // manufacturer
    EXPECT_EQ(file[1], 5);     // version with a 256-colour palette
    EXPECT_EQ(file[2], 1);     // run-length encoded
    EXPECT_EQ(file[3], 8);     // bits per pixel
    EXPECT_EQ(Word(file, 8) - Word(file, 4) + 1, c.width);
    EXPECT_EQ(Word(file, 10) - Word(file, 6) + 1, c.height);
    EXPECT_EQ(file[65], 1);              // planes
    EXPECT_EQ(Word(file, 66), c.width);  // bytes per line: the destination's row width
    EXPECT_EQ(file[file.size() - 769], 0x0C);
  }
}

TEST(AssetPictures, LoadPcxFillsExactlyTheProgramsBlockWithThePicture) {
  for (const auto& c : kPictures) {
    SCOPED_TRACE(c.name);
    const makeassets::IndexedImage image = c.make();
    const Decoded d =
        LoadThroughLoadPcx(AssetFile(c.name), static_cast<std::size_t>(c.width) * c.height);
    EXPECT_TRUE(d.pixels == image.pixels) << "decoded pixels differ from the picture";
    EXPECT_EQ(d.palette, image.palette);
  }
}

Bytes LoadPixels(const char* name, std::size_t size) {
  return LoadThroughLoadPcx(AssetFile(name), size).pixels;
}

TEST(AssetPictures, LightAndGritStayBelowTheShadeTableRows) {
  const Bytes light = LoadPixels("32phong.pcx", 65536);
  const Bytes grit = LoadPixels("grit.pcx", 64000);
  ASSERT_FALSE(light.empty());
  ASSERT_FALSE(grit.empty());
  const int lightMax = *std::max_element(light.begin(), light.end());
  const int gritMax = *std::max_element(grit.begin(), grit.end());
  // Smoothing averages neighbours, so it never raises the grit's maximum.
  EXPECT_LT(lightMax + gritMax, 64);
  EXPECT_GE(lightMax, 40) << "a light that bright enough to see";
  EXPECT_GE(gritMax, 2) << "grit with some grain";
  // A round light: bright in the middle, dimmest in the corners.
  EXPECT_EQ(light[128 * 256 + 128], lightMax);
  EXPECT_EQ(light[0], *std::min_element(light.begin(), light.end()));
}

TEST(AssetPictures, LensPaletteRampsDarkThroughWarmToWhite) {
  const Decoded lens = LoadThroughLoadPcx(AssetFile("lens1_.pcx"), 64 * 48);
  const auto& p = lens.palette;
  const auto sum = [&](int e) { return p[3 * e] + p[3 * e + 1] + p[3 * e + 2]; };
  EXPECT_EQ(sum(0), 0);
  EXPECT_EQ(sum(78), 3 * 63);
  for (int e = 1; e <= 78; ++e) {
    SCOPED_TRACE(e);
    EXPECT_GE(sum(e), sum(e - 1));
    EXPECT_GE(p[3 * e], p[3 * e + 1]);  // warm: red leads green, green leads blue
    EXPECT_GE(p[3 * e + 1], p[3 * e + 2]);
  }
  // The glow image: transparent corners, a bright centre, and never more than 78 in one stamp.
  const Bytes& px = lens.pixels;
  ASSERT_EQ(px.size(), 64u * 48u);
  for (int o : {0, 63, 47 * 64, 47 * 64 + 63}) EXPECT_EQ(px[o], 0) << o;
  EXPECT_GT(px[24 * 64 + 32], 20);
  EXPECT_LE(2 * *std::max_element(px.begin(), px.end()), 78);
}

TEST(AssetPictures, LensPictureHasSpotsInEveryFourthRow) {
  const Bytes picture = LoadPixels("anyh.pcx", 64000);
  ASSERT_EQ(picture.size(), 64000u);
  for (int row = 0; row < 200; row += 4) {
    SCOPED_TRACE(row);
    const auto begin = picture.begin() + row * 320;
    EXPECT_GE(std::count_if(begin, begin + 320, [](std::uint8_t v) { return v != 0; }), 4);
  }
  // Drawn in the glow's colours, so fading towards the glow stays on the ramp.
  EXPECT_LE(*std::max_element(picture.begin(), picture.end()), 78);
}

TEST(AssetTables, SteinBlaIsTheShadeTableOfTheStonePalette) {
  LoadThroughLoadPcx(AssetFile("stein.pcx"), 65536);
  Bytes table(shadetable::kShadeTableBytes);
  shadetable::BuildShadeTable(display::PcxPalette, table.data());
  EXPECT_TRUE(ReadBytes(AssetFile("stein.bla")) == table);
  EXPECT_EQ(ReadBytes(AssetFile("fargetab.bla")).size(), 16384u);
}

// ---------------------------------------------------------------------------------------------
// Independent readers: ImageMagick and netpbm must see the same pixels in the same colours.

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const auto candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// A binary PPM (P6, maxval 255) as RGB triples.
Bytes ParsePpm(const std::string& ppm, int& width, int& height) {
  std::size_t at = 0;
  const auto token = [&]() {
    while (at < ppm.size() &&
           (std::isspace(static_cast<unsigned char>(ppm[at])) || ppm[at] == '#')) {
      if (ppm[at] == '#') {
        while (at < ppm.size() && ppm[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    const std::size_t start = at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    return ppm.substr(start, at - start);
  };
  if (token() != "P6") return {};
  width = std::stoi(token());
  height = std::stoi(token());
  if (token() != "255") return {};
  ++at;  // the single blank after maxval
  return Bytes(ppm.begin() + static_cast<std::ptrdiff_t>(std::min(at, ppm.size())), ppm.end());
}

struct Reader {
  const char* tool;
  std::vector<std::string> (*args)(const std::string& file);
};
const Reader kReaders[] = {
    {"convert",
     [](const std::string& f) {
       return std::vector<std::string>{f, "ppm:-"};
     }},
    {"pcxtoppm", [](const std::string& f) { return std::vector<std::string>{f}; }},
};

TEST(AssetPictures, IndependentReadersSeeTheSamePixels) {
  for (const auto& reader : kReaders) {
    SCOPED_TRACE(reader.tool);
    const std::string tool = FindTool(reader.tool);
    if (tool.empty()) {
      std::cout << "[  SKIPPED ] " << reader.tool << " is not installed" << std::endl;
      continue;
    }
    for (const auto& c : kPictures) {
      SCOPED_TRACE(c.name);
      const makeassets::IndexedImage image = c.make();
      const auto run = RunProgram(tool, reader.args(AssetFile(c.name)), "");
      ASSERT_EQ(run.exitCode, 0) << run.err;
      int width = 0, height = 0;
      const Bytes rgb = ParsePpm(run.out, width, height);
      ASSERT_EQ(width, c.width);
      ASSERT_EQ(height, c.height);
      ASSERT_EQ(rgb.size(), 3u * width * height);
      int wrong = 0;
      for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
          const auto want = testing_support::Widened(image.palette[3 * image.pixels[i] + k]);
          if (rgb[3 * i + k] != want) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  if (FindTool("convert").empty() && FindTool("pcxtoppm").empty()) {
    GTEST_SKIP() << "neither ImageMagick (convert) nor netpbm (pcxtoppm) is installed";
  }
}

// ---------------------------------------------------------------------------------------------
// The torus: the listing as the converter reads it, the converted file, the mesh and its fit.

struct Listing {
  std::vector<std::array<int, 3>> points, faces;
};

// Reads torus.asc line by line (DOS line ends) in the exact shapes the pack writes.
Listing ReadListing(const std::string& text) {
  Listing mesh;
  std::size_t at = 0;
  int declaredPoints = -1, declaredFaces = -1;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without a CR LF end at " << at;
      break;
    }
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare LF inside: " << line;
    std::array<int, 3> v{};
    int index = 0;
    char tail[64] = {};
    if (line.rfind("Tri", 0) == 0) {
      EXPECT_EQ(std::sscanf(line.c_str(), "Tri-mesh, Vertices: %d     Faces: %d", &declaredPoints,
                            &declaredFaces),
                2)
          << line;
    } else if (line.rfind("Vertex ", 0) == 0 && line != "Vertex list:") {
      // One blank after each coordinate colon, the X and Y values ended by a blank, the Z value
      // ending the line.
      for (const char* field : {"X: ", "Y: ", "Z: "}) {
        EXPECT_NE(line.find(field), std::string::npos) << line;
      }
      EXPECT_EQ(std::sscanf(line.c_str(), "Vertex %d:  X: %d     Y: %d     Z: %d%63s", &index,
                            &v[0], &v[1], &v[2], tail),
                4)
          << line;
      EXPECT_EQ(index, static_cast<int>(mesh.points.size()));
      mesh.points.push_back(v);
    } else if (line.rfind("Face ", 0) == 0 && line != "Face list:") {
      // The C value must be followed by a blank for the converter to take it.
      EXPECT_EQ(std::sscanf(line.c_str(), "Face %d:    A:%d B:%d C:%d %63[^\n]", &index, &v[0],
                            &v[1], &v[2], tail),
                5)
          << line;
      EXPECT_STREQ(tail, "AB:1 BC:1 CA:1");
      EXPECT_EQ(index, static_cast<int>(mesh.faces.size()));
      mesh.faces.push_back(v);
    }
  }
  EXPECT_EQ(declaredPoints, static_cast<int>(mesh.points.size()));
  EXPECT_EQ(declaredFaces, static_cast<int>(mesh.faces.size()));
  return mesh;
}

Listing TorusListing() {
  const Bytes bytes = ReadBytes(AssetFile("torus.asc"));
  return ReadListing(std::string(bytes.begin(), bytes.end()));
}

TEST(AssetTorus, FitsTheEngineCapacities) {
  const Listing mesh = TorusListing();
  ASSERT_FALSE(mesh.points.empty());
  ASSERT_FALSE(mesh.faces.empty());
  // InstallEngine(2000, 1000): highest indices, so 1001 points and 2001 faces.
  EXPECT_LE(mesh.points.size(), 1001u);
  EXPECT_LE(mesh.faces.size(), 2001u);
  for (const auto& f : mesh.faces) {
    for (int corner : f) {
      ASSERT_GE(corner, 0);
      ASSERT_LT(corner, static_cast<int>(mesh.points.size()));
    }
  }
}

TEST(AssetTorus, CofIsTheListingConvertedByAsc2cof) {
  const Listing mesh = TorusListing();
  Bytes expected;
  const auto word = [&](int v) { testing_support::AppendWord(expected, static_cast<unsigned>(v)); };
  word(static_cast<int>(mesh.points.size()) - 1);
  word(static_cast<int>(mesh.faces.size()) - 1);
  for (const auto& p : mesh.points) word(p[0]), word(p[1]), word(p[2]);
  for (const auto& f : mesh.faces) word(f[0]), word(f[1]), word(f[2]);
  EXPECT_TRUE(ReadBytes(AssetFile("torus.cof")) == expected);
}

std::array<double, 3> Minus(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return {double(a[0] - b[0]), double(a[1] - b[1]), double(a[2] - b[2])};
}

TEST(AssetTorus, FacesWindOutwardsAndConsistently) {
  const Listing mesh = TorusListing();
  // A closed surface wound one way holds every edge once in each direction.
  std::map<std::pair<int, int>, int> edges;
  for (const auto& f : mesh.faces) {
    for (int k = 0; k < 3; ++k) ++edges[{f[k], f[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : edges) {
    ASSERT_EQ(count, 1) << edge.first << "->" << edge.second;
    ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "->" << edge.second;
  }
  // The engine's face normal (P[a] - P[c]) x (P[b] - P[c]) points away from the ring circle.
  double ringRadius = 0;
  for (const auto& p : mesh.points) ringRadius += std::hypot(p[0], p[1]);
  ringRadius /= static_cast<double>(mesh.points.size());
  for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
    const auto& f = mesh.faces[i];
    const auto& pa = mesh.points[f[0]];
    const auto& pb = mesh.points[f[1]];
    const auto& pc = mesh.points[f[2]];
    const auto d1 = Minus(pa, pc), d2 = Minus(pb, pc);
    const std::array<double, 3> n = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                                     d1[0] * d2[1] - d1[1] * d2[0]};
    const double cx = (pa[0] + pb[0] + pc[0]) / 3.0, cy = (pa[1] + pb[1] + pc[1]) / 3.0,
                 cz = (pa[2] + pb[2] + pc[2]) / 3.0;
    const double r = std::hypot(cx, cy);
    const std::array<double, 3> out = {cx - cx / r * ringRadius, cy - cy / r * ringRadius, cz};
    ASSERT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0) << "face " << i;
  }
}

// The largest screen offset from the projection centre that a point within `radius` of the
// object's centre can reach in any orientation at `distance`: x / (D - z) over the sphere peaks
// at radius / sqrt(D^2 - radius^2), times the focal length 256.
double WorstOffset(double radius, double distance) {
  return 256 * radius / std::sqrt(distance * distance - radius * radius);
}

TEST(AssetTorus, TumblingDeformedTorusFillsTheScreenWithoutLeavingIt) {
  const Listing mesh = TorusListing();
  const std::size_t n = mesh.points.size();
  ASSERT_GT(n, 0u);
  std::vector<testing_support::MeshPoint> points;
  for (const auto& p : mesh.points) {
    points.push_back({static_cast<std::int16_t>(p[0]), static_cast<std::int16_t>(p[1]),
                      static_cast<std::int16_t>(p[2])});
  }
  testing_support::TestMesh torusMesh(points, {});
  engine::Object3D& torus = torusMesh.object;
  const auto& x = torus.PointX;
  const auto& y = torus.PointY;
  const auto& z = torus.PointZ;
  // What both torus programs do to it before the first frame.
  engine::DeformObject(torus, 100, 80, 100, 20, 10, 30);
  engine::CentreObject(torus);
  double radius = 0;
  for (std::size_t i = 0; i < n; ++i) radius = std::max(radius, std::hypot(x[i], y[i], z[i]));

  struct Case {
    const char* program;
    double distance;
  };
  constexpr Case kCases[] = {{"leaftorus", 200}, {"stonetorus", 250}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    const double worst = WorstOffset(radius, c.distance);
    // Centre (160, 100): rows 100 - worst .. 100 + worst must lie in 0..199, columns in 0..319.
    EXPECT_LT(worst, 100) << "radius " << radius;
    // Seen face on (no rotation) the ring spans at least half the screen's height.
    double top = 1e9, bottom = -1e9;
    for (std::size_t i = 0; i < n; ++i) {
      const double py = y[i] * 256.0 / (z[i] - c.distance);
      top = std::min(top, py), bottom = std::max(bottom, py);
    }
    EXPECT_GE(bottom - top, 100) << "face-on height";
    std::cout << c.program << ": bounding radius " << radius << ", worst offset " << worst
              << " px (rows " << 100 - worst << ".." << 100 + worst << "), face-on height "
              << bottom - top << " px" << std::endl;
  }
}

}  // namespace
