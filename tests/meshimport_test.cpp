// The mesh import in process: the outside fixtures fitted to the radius, a cube written by hand
// against the words worked out by hand, the same mesh in four formats, the listings' fractions
// kept, simplification above the limits and to --faces, the clean-up steps, the fit read back,
// and a table of bad files that each give one line naming the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/state.h"
#include "pc/heap.h"
#include "programs/asc2cof/converter.h"
#include "programs/meshimport/cleanup.h"
#include "programs/meshimport/import.h"
#include "programs/meshimport/mesh_folder.h"
#include "programs/meshimport/own_readers.h"
#include "tests/support/fixtures.h"
#include "tests/support/mesh_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using meshimport::FittedMesh;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What every imported mesh must be: within the limits, every face on three distinct points that
// exist, every point used, and the farthest point within one unit of the radius.
void ExpectSound(const FittedMesh& mesh, double radius) {
  ASSERT_FALSE(mesh.faces.empty());
  EXPECT_LE(mesh.points.size(), meshimport::kMaxPoints);
  EXPECT_LE(mesh.faces.size(), meshimport::kMaxFaces);
  std::vector<bool> used(mesh.points.size());
  for (const auto& f : mesh.faces) {
    for (const auto corner : f) {
      ASSERT_LT(corner, mesh.points.size());
      used[corner] = true;
    }
    EXPECT_TRUE(f[0] != f[1] && f[1] != f[2] && f[0] != f[2]);
  }
  EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
  double farthest = 0;
  int low[3] = {32767, 32767, 32767}, high[3] = {-32768, -32768, -32768};
  for (const auto& p : mesh.points) {
    farthest = std::max(farthest, std::hypot(static_cast<double>(p[0]), static_cast<double>(p[1]),
                                             static_cast<double>(p[2])));
    for (int k = 0; k < 3; ++k)
      low[k] = std::min<int>(low[k], p[k]), high[k] = std::max<int>(high[k], p[k]);
  }
  EXPECT_NEAR(farthest, radius, 1.0);
  for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(low[k] + high[k]), 1) << "axis " << k;  // centred
}

meshimport::Imported ImportOk(const std::string& path, meshimport::Settings settings = {}) {
  meshimport::Imported imported;
  const auto error = meshimport::Import(path, settings, imported);
  EXPECT_EQ(error, std::nullopt) << path;
  return imported;
}

class MeshImport : public testing::Test {
 protected:
  void SetUp() override {
    engine::StartUp();
    pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
  }
  TempDir dir_;
};

TEST_F(MeshImport, EachFixtureFitsWithinOneUnitOfTheRadius) {
  std::vector<std::filesystem::path> files = {
      kMeshFixtures / "ferris.obj", kMeshFixtures / "suzy.obj", kMeshFixtures / "part.stl"};
  if (HaveListingFixtures()) {
    for (const char* name : {"cube01.asc", "sphere01.asc", "car01.asc"})
      files.push_back(kListingFixtures / name);
  }
  for (const auto& file : files) {
    for (const double radius : {meshimport::kDefaultRadius, 1000.0}) {
      SCOPED_TRACE(testing::Message() << file << " at radius " << radius);
      const auto imported = ImportOk(file.string(), {radius, {}});
      ExpectSound(imported.mesh, radius);
      EXPECT_FALSE(imported.simplified);
    }
  }
  if (!HaveListingFixtures()) GTEST_SKIP() << "the meshes passed; " << ListingsMissingReason();
}

// Faces counter-clockwise from outside, as OBJ has them. Assimp's OBJ reader gives a point per
// corner, which the join makes one again, in the order of first use: v1 v4 v3 v2 v5 v6 v7 v8.
constexpr const char* kCubeObj =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 4 3\nf 1 3 2\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
    "f 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n";

TEST_F(MeshImport, AHandWrittenCubeGivesTheWordsWorkedOutByHand) {
  // The farthest corners are sqrt(3) from the centre: the scale is 59 / sqrt(3) = 34.06, and
  // every coordinate rounds to 34. The screen's x is mirrored, so x changes sign, and each face
  // (a, b, c) becomes (a, c, b) to keep its outward winding: the back face "f 1 4 3" is points
  // 0, 2, 1, whose normal (P0 - P1) x (P2 - P1) = (0, -68, 0) x (-68, 0, 0) points to -z.
  const std::vector<int> kWords = {
      7,  11,                                                    // highest point and face
      34, -34, -34, 34,  34,  -34, -34, 34, -34, -34, -34, -34,  // v1 v4 v3 v2
      34, -34, 34,  -34, -34, 34,  -34, 34, 34,  34,  34,  34,   // v5 v6 v7 v8
      0,  2,   1,   0,   3,   2,   4,   6,  5,   4,   7,   6,   0, 5, 3, 0, 4, 5,
      1,  6,   7,   1,   2,   6,   0,   7,  4,   0,   1,   7,   3, 6, 2, 3, 5, 6};
  std::vector<std::uint8_t> expected;
  for (const int w : kWords) {
    expected.push_back(static_cast<std::uint8_t>(w & 0xFF));
    expected.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
  }
  // The same cube as an STL file: the OBJ's faces in order, three corners each.
  std::istringstream obj(kCubeObj);
  FileMesh cube;
  for (std::string kind; obj >> kind;) {
    if (kind == "v") {
      std::array<float, 3> p;
      obj >> p[0] >> p[1] >> p[2];
      cube.points.push_back(p);
    } else {
      std::array<std::uint32_t, 3> f;
      obj >> f[0] >> f[1] >> f[2];
      cube.faces.push_back({f[0] - 1, f[1] - 1, f[2] - 1});
    }
  }
  WriteText(dir_.File("cube.obj"), kCubeObj);
  WriteText(dir_.File("cube.stl"), AsciiStl(cube));
  for (const char* name : {"cube.obj", "cube.stl"}) {
    SCOPED_TRACE(name);
    const auto imported = ImportOk(dir_.File(name));
    EXPECT_EQ(meshimport::ObjectFileBytes(imported.mesh), expected);
  }
}

TEST_F(MeshImport, OneMeshInEveryFormatGivesOneResult) {
  const FileMesh torus = TorusMesh(24, 12);
  WriteText(dir_.File("t.ply"), BinaryPly(torus));
  WriteText(dir_.File("text.ply"), AsciiPly(torus));
  WriteText(dir_.File("t.gltf"), Gltf(torus));
  WriteText(dir_.File("t.obj"), Obj(torus));
  WriteText(dir_.File("t.stl"), AsciiStl(torus));
  WriteText(dir_.File("binary.stl"), BinaryStl(torus));
  WriteText(dir_.File("t.off"), Off(torus));
  WriteText(dir_.File("t.3ds"), ThreeDs(torus));
  const auto reference = ImportOk(dir_.File("t.ply"));
  ExpectSound(reference.mesh, meshimport::kDefaultRadius);
  EXPECT_EQ(reference.mesh.faces.size(), 24u * 12 * 2);
  using Point = std::array<std::int16_t, 3>;
  using Points = std::multiset<Point>;
  // Each face as its corners' points, from the least of them on: the same face wound the same
  // way is the same triple whatever the points' numbers.
  using Faces = std::multiset<std::array<Point, 3>>;
  const auto facesOf = [](const FittedMesh& mesh, const std::vector<Point>& points) {
    Faces faces;
    for (const auto& f : mesh.faces) {
      std::array<Point, 3> corners = {points[f[0]], points[f[1]], points[f[2]]};
      std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
      faces.insert(corners);
    }
    return faces;
  };
  const Points expected(reference.mesh.points.begin(), reference.mesh.points.end());
  const Faces expectedFaces = facesOf(reference.mesh, reference.mesh.points);
  for (const char* name :
       {"text.ply", "t.gltf", "t.obj", "t.stl", "binary.stl", "t.off", "t.3ds"}) {
    SCOPED_TRACE(name);
    // Debian's Assimp takes a glTF's buffers in the host's byte order: on a big-endian machine
    // it finds no faces. Held here, so that the day it reads them is seen.
    if (std::string(name) == "t.gltf" && std::endian::native == std::endian::big) {
      meshimport::Imported unread;
      EXPECT_NE(meshimport::Import(dir_.File(name), {}, unread), std::nullopt);
      continue;
    }
    const auto imported = ImportOk(dir_.File(name));
    // Points may come in another order; the shape is the same point for point. 3DS has z up,
    // and Assimp turns it to have y up: the file's (x, y, z) comes out as (x, z, -y).
    std::vector<Point> points = imported.mesh.points;
    if (std::string(name) == "t.3ds") {
      for (auto& p : points) p = {p[0], static_cast<std::int16_t>(-p[2]), p[1]};
    }
    EXPECT_EQ(Points(points.begin(), points.end()), expected);
    EXPECT_EQ(facesOf(imported.mesh, points), expectedFaces);  // wound as the source is
  }
}

TEST_F(MeshImport, AListingKeepsTheShapeTheWholeNumberCutFlattens) {
  if (!HaveListingFixtures()) GTEST_SKIP() << ListingsMissingReason();
  const std::filesystem::path car = kListingFixtures / "car01.asc";
  // The listing's distinct points, as real numbers and as the converter cuts them.
  const std::string listing = ReadText(car.string());
  asc2cof::LineReader reader(listing);
  std::set<std::array<double, 3>> real;
  std::set<std::array<int, 3>> cut;
  std::string line;
  asc2cof::ListingWalk walk(reader);
  ASSERT_TRUE(walk.FindHeader(line));
  asc2cof::RecordKind kind;
  while (walk.NextRecord(kind, line)) {
    if (kind != asc2cof::RecordKind::Vertex) continue;
    const asc2cof::FieldTexts t = asc2cof::VertexTexts(line);
    real.insert({std::stod(t.first), std::stod(t.second), std::stod(t.third)});
    const asc2cof::Triple w = asc2cof::ParseVertex(line);
    cut.insert({w.first, w.second, w.third});
  }
  ASSERT_GT(real.size(), 8 * cut.size());  // what the converter keeps, for comparison
  const auto atTorusSize = ImportOk(car.string());
  EXPECT_GE(atTorusSize.mesh.points.size() * 100, real.size() * 95);
  const auto fine = ImportOk(car.string(), {1000, {}});
  EXPECT_EQ(fine.mesh.points.size(), real.size());
}

TEST_F(MeshImport, AboveTheLimitsOrTheFacesAskedForItIsSimplified) {
  const FileMesh big = TorusMesh(260, 130);  // 67600 faces, 33800 points
  WriteText(dir_.File("big.ply"), BinaryPly(big));
  struct Case {
    std::optional<std::size_t> faces;
    std::size_t atMost;
    const char* limit;  // as the note names it
  };
  const Case kCases[] = {{std::nullopt, 65535, "the engine's 65535 faces"},
                         {500, 500, "the 500 faces --faces asks for"},
                         {60000, 60000, "the 60000 faces --faces asks for"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "faces " << c.atMost);
    const auto imported = ImportOk(dir_.File("big.ply"), {1000, c.faces});
    EXPECT_TRUE(imported.simplified);
    EXPECT_EQ(imported.readFaces, 67600u);
    EXPECT_LE(imported.mesh.faces.size(), c.atMost);
    EXPECT_GE(imported.mesh.faces.size(), c.atMost / 2);  // simplified, not destroyed
    ExpectSound(imported.mesh, 1000);
    const std::string note = meshimport::SimplificationNote("big.ply", imported);
    const std::string start = "big.ply: simplified from 67600 to " +
                              std::to_string(imported.mesh.faces.size()) + " faces";
    EXPECT_EQ(note.rfind(start, 0), 0u) << note;
    EXPECT_NE(note.find(" to keep within " + std::string(c.limit)), std::string::npos) << note;
  }
  // At radius 59 the points of the simplified torus lie less than a unit apart in places: the
  // note says how many faces the rounding cost after the limit, and the figures add up.
  const auto merged = ImportOk(dir_.File("big.ply"), {59, {}});
  const std::string note = meshimport::SimplificationNote("big.ply", merged);
  const std::string start = "big.ply: simplified from 67600 to " +
                            std::to_string(merged.mesh.faces.size()) + " faces: to ";
  ASSERT_EQ(note.rfind(start, 0), 0u) << note;
  std::size_t end = 0;
  const std::size_t simplified = std::stoul(note.substr(start.size()), &end);
  const std::string middle = " to keep within the engine's 65535 faces, then ";
  ASSERT_EQ(note.substr(start.size() + end, middle.size()), middle) << note;
  const std::size_t lost = std::stoul(note.substr(start.size() + end + middle.size()), &end);
  EXPECT_LE(simplified, 65535u);
  EXPECT_EQ(simplified - lost, merged.mesh.faces.size());
  EXPECT_GT(lost, 1000u);
  EXPECT_TRUE(note.ends_with(
      " more lost their area as their points were rounded to whole units at radius 59 (a larger "
      "--radius keeps them)"))
      << note;
  // Above the points' limit only: 25000 triangles apart from each other have 75000 points.
  FileMesh soup;
  for (int i = 0; i < 25000; ++i) {
    const auto x = static_cast<float>(i % 50), y = static_cast<float>(i / 50 % 50),
               z = static_cast<float>(i / 2500);
    const auto first = static_cast<std::uint32_t>(soup.points.size());
    soup.points.insert(soup.points.end(), {{x, y, z}, {x + 0.5f, y, z}, {x, y + 0.5f, z}});
    soup.faces.push_back({first, first + 1, first + 2});
  }
  WriteText(dir_.File("soup.ply"), BinaryPly(soup));
  const auto fewerPoints = ImportOk(dir_.File("soup.ply"), {1000, {}});
  EXPECT_TRUE(fewerPoints.simplified);
  EXPECT_EQ(fewerPoints.readFaces, 25000u);
  EXPECT_GE(fewerPoints.mesh.faces.size(), 15000u);  // simplified, not destroyed
  ExpectSound(fewerPoints.mesh, 1000);
  EXPECT_NE(meshimport::SimplificationNote("soup.ply", fewerPoints)
                .find(" to keep within the engine's 65535 points"),
            std::string::npos);
  // Under the limits and not asked to: as it is.
  const FileMesh small = TorusMesh(20, 10);
  WriteText(dir_.File("small.ply"), BinaryPly(small));
  const auto asItIs = ImportOk(dir_.File("small.ply"), {1000, {}});
  EXPECT_FALSE(asItIs.simplified);
  EXPECT_EQ(asItIs.mesh.faces.size(), 400u);
}

TEST_F(MeshImport, DownToOneFaceItSimplifiesOrSaysItCannot) {
  // A handful of faces asked of hundreds: clustering can leave fewer faces than asked, or none,
  // and meshoptimizer stops the program when asked for more faces than it is given. Each answer
  // is a sound mesh within the faces asked for, or the import's line saying it cannot be done.
  WriteText(dir_.File("ring.ply"), BinaryPly(TorusMesh(20, 10)));
  std::size_t simplified = 0;
  for (std::size_t faces = 1; faces <= 12; ++faces) {
    SCOPED_TRACE(testing::Message() << "faces " << faces);
    meshimport::Imported imported;
    const auto error = meshimport::Import(dir_.File("ring.ply"), {59, faces}, imported);
    if (error) {
      EXPECT_EQ(*error, dir_.File("ring.ply") + ": cannot be brought within " +
                            std::to_string(faces) +
                            " faces and 65535 points (it has 400 faces and 200 points)");
      continue;
    }
    EXPECT_TRUE(imported.simplified);
    EXPECT_LE(imported.mesh.faces.size(), faces);
    ExpectSound(imported.mesh, 59);
    ++simplified;
  }
  EXPECT_GE(simplified, 8u);
}

TEST_F(MeshImport, AFittedMeshReadsBackUnchangedAndAnUnfittedCofIsFitted) {
  WriteText(dir_.File("cube.obj"), kCubeObj);
  for (const double radius : {59.0, 3.0, 1000.0}) {
    SCOPED_TRACE(radius);
    const auto first = ImportOk(dir_.File("cube.obj"), {radius, {}});
    const auto bytes = meshimport::ObjectFileBytes(first.mesh);
    WriteBytes(dir_.File("cube.cof"), bytes);
    const auto again = ImportOk(dir_.File("cube.cof"), {radius, {}});
    EXPECT_EQ(meshimport::ObjectFileBytes(again.mesh), bytes);
  }
  // The same cube with corners at +-1, as asc2cof writes small listings: scaled to 34.
  const auto fitted = ImportOk(dir_.File("cube.cof"), {59, {}});
  WriteBytes(dir_.File("small.cof"), [&] {
    auto mesh = fitted.mesh;
    for (auto& p : mesh.points)
      for (auto& v : p) v = static_cast<std::int16_t>(v / 34);
    return meshimport::ObjectFileBytes(mesh);
  }());
  EXPECT_EQ(meshimport::ObjectFileBytes(ImportOk(dir_.File("small.cof")).mesh),
            meshimport::ObjectFileBytes(fitted.mesh));
}

// meshview reads a listing as asc2cof converts it, value for value: the whole number asc2cof
// writes (0 for a text that is no number, which a note then counts), with the fraction it cuts
// off kept. Text after a value (the exporters' U: and V:) is no reason to refuse it.
TEST_F(MeshImport, AListingIsReadAsTheConverterReadsIt) {
  WriteText(dir_.File("in.asc"),
            "Tri-mesh, Vertices: 4 Faces: 2\r\n"
            "Vertex 0: X:-1.25 Y:2.5 Z:3.75 U:0.5 V:0.25\r\n"
            "Vertex 1: X:10 Y:.5 Z:-.5\r\n"
            "Vertex 2: X:$10 Y:7 Z:8 junk\r\n"
            "Vertex 3: X:1 Y:two Z:3\r\n"
            "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n"
            "Face 1: A:0 B:2.9 C:3 AB:1\r\n");
  const std::vector<std::array<float, 3>> kPoints = {
      {-1.25f, 2.5f, 3.75f}, {10, 0.5f, -0.5f}, {16, 7, 0}, {1, 0, 3}};
  const std::vector<std::array<std::uint32_t, 3>> kFaces = {{0, 1, 2}, {0, 2, 3}};
  ASSERT_EQ(asc2cof::Run({dir_.File("in.asc"), dir_.File("out.cof")}), 0);
  const std::vector<std::uint8_t> cof = ReadBytes(dir_.File("out.cof"));
  ASSERT_EQ(cof.size(), 2 * (2 + 4 * 3 + 2 * 3));
  const auto word = [&cof](std::size_t i) {
    return static_cast<std::int16_t>(cof[2 * i] | cof[2 * i + 1] << 8);
  };
  for (std::size_t p = 0; p < 4; ++p)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(word(2 + 3 * p + k), std::trunc(kPoints[p][k]));
  for (std::size_t f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(word(14 + 3 * f + k), kFaces[f][k]);

  meshimport::SourceMesh mesh;
  std::string note;
  EXPECT_EQ(meshimport::ReadListing(ReadText(dir_.File("in.asc")), mesh, note), std::nullopt);
  EXPECT_EQ(mesh.points, kPoints);
  EXPECT_EQ(mesh.faces, kFaces);
  const std::string kNote =
      "2 lines have texts that are not numbers, taken as 0 as asc2cof writes them (the first: "
      "line 4, Z \"8 junk\")";
  EXPECT_EQ(note, kNote);
  meshimport::Imported imported;
  EXPECT_EQ(meshimport::Import(dir_.File("in.asc"), {}, imported), std::nullopt);
  EXPECT_EQ(imported.note, dir_.File("in.asc") + ": " + kNote);
}

TEST_F(MeshImport, BadFilesGiveOneLineNamingTheFileAndTheReason) {
  const FileMesh torus = TorusMesh(8, 6);
  const std::string ply = BinaryPly(torus);
  std::filesystem::create_directory(dir_.File("folder.obj"));
  ASSERT_EQ(::mkfifo(dir_.File("pipe.stl").c_str(), 0644), 0);  // no writer: an open would wait
  const std::vector<std::uint8_t> cofFacePastPoints = {0, 0, 0, 0, 1, 0, 2, 0,
                                                       3, 0, 0, 0, 1, 0, 0, 0};  // point 0 only
  struct Case {
    const char* name;
    std::string contents;  // written unless empty and the name is not to be made
    bool make;
    const char* reason;  // a part of the line
  };
  const Case kCases[] = {
      {"empty.obj", "", true, "empty.obj: "},
      {"missing.obj", "", false, "cannot read "},
      {"folder.obj", "", false, "Is a directory"},
      {"pipe.stl", "", false, "cannot read "},  // the whole line is held below
      // 48 points of 12 bytes and 96 faces of 13: 20 faces cut off.
      {"cut.ply", ply.substr(0, ply.size() - 20 * 13), true,
       "cut.ply: it ends inside its elements \"face\", at 77 of 96"},
      {"cut-text.ply", AsciiPly(torus).substr(0, AsciiPly(torus).size() - 60), true,
       "cut-text.ply: it ends after "},
      {"garbage.stl", std::string(300, '\x7f') + "\x01\x02", true, "garbage.stl: "},
      {"noise.xyz", "this is no mesh\n", true, "noise.xyz: "},
      {"huge.ply", PlyClaimingFaces(std::uint64_t{1} << 31), true,
       "huge.ply: its header announces 2147483648 elements \"face\""},
      {"huge.off", "OFF\n2147483648 1 0\n0 0 0\n", true,
       "huge.off: its header announces 2147483648 points"},
      // The reader would take point 9 for point 3, the last.
      {"past.off", "OFF\n# a comment\n4 2 0\n0 0 0\n1 0 0\n\n0 1 0\n0 0 1\n3 0 1 2\n3 0 1 9\n",
       true, "past.off: its face 2 names point 9, past its 4 points (counted from 0)"},
      {"lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n", true,
       "lines.obj: holds no triangles"},
      {"flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\nf 1 1 2\n", true,
       "flat.obj: holds no triangles"},
      {"nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true,
       "nan.obj: point 0 is not a finite number"},
      {"past.cof", std::string(cofFacePastPoints.begin(), cofFacePastPoints.end()), true,
       "past.cof: face 0 names point 1, beyond the last point, 0"},
      {"short.cof", std::string("\x07\x00\x0b\x00", 4), true, "short.cof: holds 4 bytes"},
      {"noheader.asc", "Vertex 0: X:1 Y:2 Z:3\r\n", true, "noheader.asc: no mesh header"},
      {"pastvertex.asc",
       "Tri-mesh, Vertices: 3 Faces: 1\r\nV X:0 Y:0 Z:0\r\nV X:1 Y:0 Z:0\r\nV X:0 Y:1 Z:0\r\n"
       "Face 0: A:0 B:1 C:3 AB:1\r\n",
       true, "pastvertex.asc: face line 1 names vertex 3, but its mesh has 3 vertices"},
      // A binary glTF of 22 bytes whose chunk claims 4 GB, which the reader would take first.
      {"chunk.glb", std::string("glTF\x02\0\0\0\x16\0\0\0\xff\xff\xff\xffJSON{}", 22), true,
       "chunk.glb: its chunk 1 announces 4294967295 bytes, more than the 2 after it hold"},
      {"long.glb", std::string("glTF\x02\0\0\0\xff\0\0\0\x02\0\0\0JSON{}", 22), true,
       "long.glb: its header announces 255 bytes, more than the file's 22"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.make) WriteText(dir_.File(c.name), c.contents);
    meshimport::Imported imported;
    const auto error = meshimport::Import(dir_.File(c.name), {}, imported);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    EXPECT_NE(error->find(c.name), std::string::npos) << *error;
    EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
  }
  // What is there instead of a file is named as what it is, not as the errno standing for it.
  for (const std::string& path : {dir_.File("pipe.stl"), std::string("/dev/null")}) {
    meshimport::Imported imported;
    EXPECT_EQ(meshimport::Import(path, {}, imported),
              "cannot read " + path + ": not a regular file");
  }
}

// The whole import has one time limit: a mesh that takes longer, to read or to simplify, is
// refused in one line that names the limit, not the part of the work that was at it. The
// project's own formats are read within it too: a listing of a million vertex lines, which
// takes seconds to read, is stopped at the limit.
TEST_F(MeshImport, AnImportLongerThanItsTimeLimitIsRefusedNamingTheLimit) {
  WriteText(dir_.File("big.ply"), BinaryPly(TorusMesh(600, 300)));  // 360000 faces
  std::string listing = "Tri-mesh, Vertices: 3 Faces: 1\r\n";
  for (int i = 0; i < 1000000; ++i) listing += "Vertex 0: X:1.5 Y:2.5 Z:3.5\r\n";
  WriteText(dir_.File("big.asc"), listing + "Face 0: A:0 B:1 C:2\r\n");
  meshimport::SetTimeLimit(0.05);
  for (const char* name : {"big.ply", "big.asc"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_.File(name);
    const auto start = std::chrono::steady_clock::now();
    meshimport::Imported imported;
    const auto error = meshimport::Import(path, {}, imported);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, path + ": the import took longer than its time limit of 0.05 seconds");
    EXPECT_LT(seconds, 3);  // read in the program, the listing takes seven seconds
  }
  meshimport::SetTimeLimit(meshimport::kTimeLimit);
}

// Files that would keep a reader busy for the whole time limit are refused by the first look at
// them, at once: a PLY header without its end (the reader looks for it for ever), and faces of
// many corners, which the readers take the square of to split into triangles.
TEST_F(MeshImport, FilesThatWouldKeepTheReaderBusyAreRefusedAtOnce) {
  const auto polygonObj = [](int corners, int perLine) {
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int i = 0; i < corners; ++i) {
      obj += " " + std::to_string(i % 3 + 1);
      if ((i + 1) % perLine == 0 && i + 1 < corners) obj += " \\\n";  // goes on in the next line
    }
    return obj + "\n";
  };
  const auto polygonPly = [](int corners, bool binary) {
    std::string ply = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                      " 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                      "property float z\nelement face 1\nproperty list int int vertex_indices\n"
                      "end_header\n";
    if (!binary) {
      ply += "0 0 0\n1 0 0\n0 1 0\n" + std::to_string(corners);
      for (int i = 0; i < corners; ++i) ply.append(" ").append(std::to_string(i % 3));
      return ply + "\n";
    }
    const auto put = [&ply](std::uint32_t value) {  // least significant byte first
      for (int k = 0; k < 4; ++k) ply += static_cast<char>(value >> (8 * k) & 0xFF);
    };
    for (const float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
      put(std::bit_cast<std::uint32_t>(v));
    put(static_cast<std::uint32_t>(corners));
    for (int i = 0; i < corners; ++i) put(static_cast<std::uint32_t>(i % 3));
    return ply;
  };
  std::string off = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n20000";
  for (int i = 0; i < 20000; ++i) off.append(" ").append(std::to_string(i % 3));
  const std::string noEnd = "ply\nformat ascii 1.0\nelement vertex 1\n";
  ASSERT_EQ(noEnd.size(), 38u);
  const std::string tooMany =
      " corners, more than the 10000 a face may have to be split into triangles in time";
  struct Case {
    const char* name;
    std::string contents;
    std::string reason;
  };
  const Case kCases[] = {
      {"noend.ply", noEnd, "its header has no end_header line"},
      {"prope.ply", "ply\nformat ascii 1.0\nelement face 6\nprope1\n",
       "its header has no end_header line"},
      {"polygon.obj", polygonObj(1000000, 1000000), "its face on line 4 has 1000000" + tooMany},
      {"continued.obj", polygonObj(10001, 100), "its face on line 4 has 10001" + tooMany},
      {"polygon.ply", polygonPly(20000, false), "its face 1 of 1 has 20000" + tooMany},
      {"binary.ply", polygonPly(1000000, true), "its face 1 of 1 has 1000000" + tooMany},
      {"polygon.off", off, "its face 1 has 20000" + tooMany},
      // An element of no properties takes no bytes: announced four billion times, it would be
      // walked through item by item.
      {"empty.ply",
       "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
       "element face 4294967295\nend_header\n1234",
       "its header announces 4294967295 elements \"face\", more than the 4 bytes after it can "
       "hold"},
  };
  // Without the first look, each would run into the limit.
  meshimport::SetTimeLimit(5);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteText(dir_.File(c.name), c.contents);
    const auto start = std::chrono::steady_clock::now();
    meshimport::Imported imported;
    const auto error = meshimport::Import(dir_.File(c.name), {}, imported);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, dir_.File(c.name) + ": " + c.reason);
    EXPECT_LT(seconds, 3);
  }
  meshimport::SetTimeLimit(meshimport::kTimeLimit);
  // As many corners as a face may have: split, and shown.
  std::string circle;
  for (int i = 0; i < 10000; ++i) {
    const double a = 2 * std::numbers::pi * i / 10000;
    circle += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
  }
  circle += "f";
  for (int i = 1; i <= 10000; ++i) circle.append(" ").append(std::to_string(i));
  WriteText(dir_.File("circle.obj"), circle + "\n");
  EXPECT_FALSE(ImportOk(dir_.File("circle.obj"), {1000, {}}).mesh.faces.empty());
}

// A reason quoted from a reader (Assimp's STL reader quotes the rest of the file) is cut to a
// line a terminal shows, without the file's control characters.
TEST_F(MeshImport, AReaderQuotingTheFileIsCutToALine) {
  std::string garbage = "solid x\nfacet normal 0 0 1\nouter loop\nvertex \x1b[2J";
  for (int i = 0; garbage.size() < 80000; ++i) garbage += static_cast<char>('!' + i % 90);
  WriteText(dir_.File("garbage.stl"), garbage);
  meshimport::Imported imported;
  const auto error = meshimport::Import(dir_.File("garbage.stl"), {}, imported);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->find(dir_.File("garbage.stl") + ": "), 0u) << *error;
  EXPECT_LT(error->size(), dir_.File("garbage.stl").size() + 300) << *error;
  EXPECT_NE(error->find(" more bytes)"), std::string::npos) << *error;
  EXPECT_TRUE(std::none_of(error->begin(), error->end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20;
  })) << *error;
}

// A mesh may make the import read files in its own folder and below, never others: not by
// stepping out with "..", not by an absolute path, not through a link that leads out. Each such
// file is refused in one line naming the reference as the mesh gives it.
TEST_F(MeshImport, AMeshReadsOnlyFilesInItsOwnFolderAndBelow) {
  const FileMesh torus = TorusMesh(8, 6);
  const std::string buffer = GltfBuffer(torus);
  std::filesystem::create_directories(dir_.File("a/b/c/d/parts"));
  std::filesystem::create_directory(dir_.File("secret"));
  // The planted secret is bytes a buffer can be read from: read, they would come out as points.
  WriteText(dir_.File("secret/key"), buffer);
  const std::string d = dir_.File("a/b/c/d/");
  WriteText(d + "beside.bin", buffer);
  WriteText(d + "parts/sub.bin", buffer);
  std::filesystem::create_symlink(dir_.File("secret/key"), d + "link.bin");
  std::filesystem::create_directory_symlink(dir_.File("secret"), d + "linked");
  const std::string kOutside =
      ", outside its folder (a mesh may name only files in its own folder and below)";
  struct Case {
    const char* name;
    std::string contents;
    std::string refused;  // the reference, or empty when it is read
  };
  const Case kCases[] = {
      {"innocent.gltf", GltfNaming(torus, "../../../../secret/key"), "../../../../secret/key"},
      {"environ.gltf", GltfNaming(torus, "../../../../../../../proc/self/environ"),
       "../../../../../../../proc/self/environ"},
      {"absolute.gltf", GltfNaming(torus, dir_.File("secret/key")), dir_.File("secret/key")},
      {"link.gltf", GltfNaming(torus, "link.bin"), "link.bin"},
      {"linked.gltf", GltfNaming(torus, "linked/key"), "linked/key"},
      {"passwd.obj", "mtllib ../../../../../../etc/passwd\n" + Obj(torus),
       "../../../../../../etc/passwd"},
      {"beside.gltf", GltfNaming(torus, "beside.bin"), ""},
      {"sub.gltf", GltfNaming(torus, "parts/sub.bin"), ""},
      {"round.gltf", GltfNaming(torus, "parts/../beside.bin"), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteText(d + c.name, c.contents);
    // Named from the mesh's folder, from elsewhere by a relative path, and by its absolute path.
    for (const std::string& path :
         {std::string(c.name), "a/b/c/d/" + std::string(c.name), d + c.name}) {
      SCOPED_TRACE(path);
      const std::filesystem::path before = std::filesystem::current_path();
      std::filesystem::current_path(path == c.name ? d : dir_.Path().string());
      meshimport::Imported imported;
      const auto error = meshimport::Import(path, {}, imported);
      std::filesystem::current_path(before);
      if (c.refused.empty() && std::endian::native == std::endian::big) {
        // Read, not refused: Debian's Assimp then takes the buffer in the host's byte order and
        // finds no faces (as the format test holds).
        EXPECT_EQ(error, path + ": Mesh \"meshes[0]\" has no faces");
      } else if (c.refused.empty()) {
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(imported.mesh.faces.size(), 96u);
      } else {
        EXPECT_EQ(error, path + ": it names the file \"" + c.refused + "\"" + kOutside);
      }
    }
  }
}

// The clean-up steps on small meshes where the answer is plain.
TEST(MeshCleanup, JoinsEqualPointsInOrderAndDropsWhatIsLeftOver) {
  meshimport::SourceMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {-0.0f, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}};
  mesh.faces = {{2, 4, 3}, {0, 2, 1}};  // the second has lost its area to the join
  meshimport::JoinIdenticalPoints(mesh);
  EXPECT_EQ(mesh.points,
            (std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}));
  EXPECT_EQ(mesh.faces, (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {0, 0, 1}}));
  meshimport::DropDegenerateFaces(mesh);
  meshimport::DropUnusedPoints(mesh);
  EXPECT_EQ(mesh.faces.size(), 1u);
  EXPECT_EQ(mesh.points.size(), 3u);  // (5, 5, 5) was used by no face

  FittedMesh flat;
  flat.points = {{0, 0, 0}, {2, 2, 2}, {4, 4, 4}, {0, 1, 0}};
  flat.faces = {{0, 1, 2}, {0, 1, 3}};  // the first lies on one line
  meshimport::DropDegenerateFaces(flat);
  EXPECT_EQ(flat.faces, (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 3}}));
}

TEST(MeshCleanup, DropsFacesRepeatedInTheirWindingAndKeepsTheirReverses) {
  meshimport::SourceMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh.faces = {{0, 1, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {0, 1, 3}, {1, 0, 2}, {0, 1, 2}};
  meshimport::DropRepeatedFaces(mesh);
  // {1, 2, 0}, {2, 0, 1} and the last are {0, 1, 2} again; {0, 2, 1} and {1, 0, 2} are its
  // reverse, the other side of the sheet, once.
  EXPECT_EQ(mesh.faces,
            (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {0, 2, 1}, {0, 1, 3}}));

  FittedMesh fitted;
  fitted.points = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}};
  fitted.faces.assign(70000, {0, 1, 2});
  meshimport::DropRepeatedFaces(fitted);
  EXPECT_EQ(fitted.faces, (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}}));
}

// The references a mesh may follow, as the readers join them to the mesh's folder.
TEST(MeshFolder, OnlyTheMeshAndWhatItsFolderHoldsMayBeRead) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "m" / "sub");
  for (const char* name : {"m/mesh.gltf", "m/a.bin", "m/sub/b.bin", "outside.bin"})
    WriteText(dir.File(name), "x");
  std::filesystem::create_symlink(dir.File("outside.bin"), dir.File("m/out.bin"));
  std::filesystem::create_symlink("sub/b.bin", dir.File("m/in.bin"));
  const std::string m = dir.File("m/");
  const meshimport::MeshFolder folder(m + "mesh.gltf");
  struct Case {
    std::string path;
    std::optional<std::string> outside;
  };
  const Case kCases[] = {
      {m + "mesh.gltf", std::nullopt},
      {m + "a.bin", std::nullopt},
      {m + "sub/b.bin", std::nullopt},
      {m + "sub/../a.bin", std::nullopt},
      {m + "./sub//b.bin", std::nullopt},
      {m + "in.bin", std::nullopt},              // a link that stays inside
      {m + "missing.bin", std::nullopt},         // nothing to read: the reader fails on its own
      {m + "../outside.bin", "../outside.bin"},  // there, but outside
      {m + "sub/../../outside.bin", "sub/../../outside.bin"},
      {m + "../m/a.bin", "../m/a.bin"},  // stepping out, even to come back
      {m + "out.bin", "out.bin"},        // a link that leads out
      {m + "/etc/passwd", "/etc/passwd"},
      {"/etc/passwd", "/etc/passwd"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folder.Outside(c.path), c.outside);
  }
}

// Every edge two faces share is run in opposite directions.
bool WindsConsistently(const FittedMesh& mesh) {
  std::set<std::pair<int, int>> directed;
  for (const auto& f : mesh.faces)
    for (int k = 0; k < 3; ++k)
      if (!directed.insert({f[k], f[(k + 1) % 3]}).second) return false;
  return true;
}

TEST(MeshCleanup, WindingsAgreeWithTheMajorityOfEachPart) {
  FittedMesh cube;
  std::istringstream obj(kCubeObj);
  for (std::string kind; obj >> kind;) {
    int a, b, c;
    obj >> a >> b >> c;
    if (kind == "v")
      cube.points.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                             static_cast<std::int16_t>(c)});
    else
      cube.faces.push_back({static_cast<std::uint16_t>(a - 1), static_cast<std::uint16_t>(b - 1),
                            static_cast<std::uint16_t>(c - 1)});
  }
  ASSERT_TRUE(WindsConsistently(cube));
  const auto flipped = [&](std::vector<int> faces) {
    FittedMesh m = cube;
    for (const int f : faces) std::swap(m.faces[f][1], m.faces[f][2]);
    return m;
  };
  struct Case {
    const char* what;
    std::vector<int> flip;
    std::size_t turned;
    bool original;  // ends as the original cube (else as the cube turned inside out)
  };
  const Case kCases[] = {
      {"consistent already", {}, 0, true},
      {"two faces the wrong way", {3, 7}, 2, true},
      {"the first face the wrong way", {0}, 1, true},
      {"most faces the wrong way", {0, 1, 2, 3, 4, 5, 6, 7}, 4, false},
      // A tie: the first face's winding stands, whichever half it is in.
      {"half the faces the wrong way, not the first", {1, 3, 4, 6, 9, 11}, 6, true},
      {"half the faces the wrong way, the first among them", {0, 2, 5, 7, 8, 10}, 6, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FittedMesh m = flipped(c.flip);
    EXPECT_EQ(meshimport::OrientConsistently(m), c.turned);
    EXPECT_TRUE(WindsConsistently(m));
    EXPECT_EQ(m.faces,
              c.original ? cube.faces : flipped({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).faces);
    EXPECT_EQ(meshimport::OrientConsistently(m), 0u);  // a second run changes nothing
  }
  // Two separate parts: each keeps its own majority.
  FittedMesh two = cube;
  for (auto& p : cube.points)
    two.points.push_back({static_cast<std::int16_t>(p[0] + 10), p[1], p[2]});
  for (const auto& f : cube.faces)
    two.faces.push_back({static_cast<std::uint16_t>(f[0] + 8), static_cast<std::uint16_t>(f[2] + 8),
                         static_cast<std::uint16_t>(f[1] + 8)});
  const FittedMesh before = two;
  std::swap(two.faces[12][1], two.faces[12][2]);
  EXPECT_EQ(meshimport::OrientConsistently(two), 1u);
  EXPECT_EQ(two.faces, before.faces);
}

// A strip of four triangles along a row of points, each sharing an edge with the next; half of
// them turned is a tie, which the strip's first face decides.
TEST(MeshCleanup, ATieKeepsTheWindingOfThePartsFirstFace) {
  FittedMesh strip;
  strip.points = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}, {20, 0, 0}, {20, 10, 0}};
  strip.faces = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}};
  ASSERT_TRUE(WindsConsistently(strip));
  const auto turnedOver = [](FittedMesh m, std::vector<int> faces) {
    for (const int f : faces) std::swap(m.faces[f][1], m.faces[f][2]);
    return m;
  };
  struct Case {
    std::vector<int> flip;
    bool original;  // ends as the strip was (else with every face turned)
  };
  const Case kCases[] = {{{1, 3}, true}, {{2, 3}, true}, {{0, 2}, false}, {{0, 1}, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "faces " << c.flip[0] << " and " << c.flip[1] << " turned");
    FittedMesh m = turnedOver(strip, c.flip);
    EXPECT_EQ(meshimport::OrientConsistently(m), 2u);
    EXPECT_EQ(m.faces, c.original ? strip.faces : turnedOver(strip, {0, 1, 2, 3}).faces);
  }
}

// Both ends of each range are taken, and the least step past them refused.
TEST(MeshSettings, TheTwoOptionsInBothFormsAndTheirRanges) {
  struct Case {
    std::vector<std::string> args;
    double radius;
    std::optional<std::size_t> faces;
    bool valid;
  };
  const Case kCases[] = {
      {{"--radius=100"}, 100, {}, true},   {{"--radius", "2.5"}, 2.5, {}, true},
      {{"--faces=10"}, 59, 10, true},      {{"--faces", "65535"}, 59, 65535, true},
      {{"--radius=0.5"}, 59, {}, false},   {{"--radius=4001"}, 59, {}, false},
      {{"--faces=0"}, 59, {}, false},      {{"--faces=65536"}, 59, {}, false},
      {{"--faces=1.5"}, 59, {}, false},    {{"--radius"}, 59, {}, false},
      {{"--radius=nan"}, 59, {}, false},   {{"--radius=1"}, 1, {}, true},
      {{"--radius=4000"}, 4000, {}, true}, {{"--faces=1"}, 59, 1, true},
      {{"--radius=0.999"}, 59, {}, false}, {{"--radius=4000.001"}, 59, {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int i = 1;
    meshimport::Settings settings;
    std::string error;
    ASSERT_TRUE(
        meshimport::TakeSetting(static_cast<int>(argv.size()), argv.data(), i, settings, error));
    EXPECT_EQ(error.empty(), c.valid) << error;
    if (!c.valid) continue;
    EXPECT_EQ(i, static_cast<int>(argv.size()) - 1);  // left on the last argument it took
    EXPECT_EQ(settings.radius, c.radius);
    EXPECT_EQ(settings.faces, c.faces);
  }
}

}  // namespace
