// mesh2cof run as a user runs it: the file it writes is the import's, LoadObject loads it and the
// torus programs show it in place of torus.cof; its summary, its note when it simplifies, its
// help, and the command lines and files it refuses, leaving an earlier output as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/state.h"
#include "pc/heap.h"
#include "programs/meshimport/import.h"
#include "tests/support/asset_files.h"
#include "tests/support/mesh_files.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"

namespace {

using namespace testing_support;

// Binary mode writes the bytes as given, which the binary PLY needs. The stream is a temporary, so
// the file is flushed and closed by the end of the statement, before any program is started on it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The files the torus programs read, copied from the pack; the names missing from it.
std::vector<std::string> CopyTorusFiles(const TempDir& dir) {
  return CopyAssets(dir, {"torus.cof", "leaves.pcx", "fargetab.bla", "stein.pcx"});
}

// The pixels of a shot that are not its background (the colour of its corner).
int DrawnPixels(const IndexedImage& shot) {
  const std::uint8_t background = shot.At(0, 0);
  int drawn = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) drawn += shot.At(x, y) != background;
  return drawn;
}

TEST(Mesh2cof, WritesTheImportedMeshThatLoadObjectLoads) {
  TempDir dir;
  const FileMesh torus = TorusMesh(20, 10);
  WriteText(dir.File("ring.ply"), BinaryPly(torus));
  const RunResult r = RunProgram("mesh2cof", {"ring.ply", "ring.cof"}, dir.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "ring.cof: 200 points, 400 faces, radius 59, not simplified\n");

  engine::StartUp();
  pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
  meshimport::Imported imported;
  ASSERT_EQ(meshimport::Import(dir.File("ring.ply"), {}, imported), std::nullopt);
  const std::vector<std::uint8_t> written = ReadBytes(dir.File("ring.cof"));
  EXPECT_EQ(written, meshimport::ObjectFileBytes(imported.mesh));
  engine::Object3D object;
  engine::LoadObject(dir.File("ring.cof"), object);
  ASSERT_EQ(object.PointHigh, 199);
  ASSERT_EQ(object.FaceHigh, 399);
  EXPECT_EQ(object.PointX[7], imported.mesh.points[7][0]);
  EXPECT_EQ(object.VertexC[399], imported.mesh.faces[399][2]);
  engine::FreeObject(object);
}

TEST(Mesh2cof, TheTorusProgramsShowItInPlaceOfTheTorus) {
  TempDir dir;
  if (const auto missing = CopyTorusFiles(dir); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  const auto shot = [&](const char* program, const std::string& name) {
    const RunResult r = RunProgram(
        program, {"--video=none", "--frames=2", "--ticks-per-frame=40", "--screenshot=" + name},
        dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadIndexedPng(dir.File(name));
  };
  const IndexedImage leafTorus = shot("leaftorus", "torus.png");
  // A ring of another shape, turned on its side.
  FileMesh ring = TorusMesh(30, 8);
  for (auto& p : ring.points) std::swap(p[1], p[2]);
  WriteText(dir.File("ring.obj"), Obj(ring));
  ASSERT_EQ(RunProgram("mesh2cof", {"ring.obj", "torus.cof"}, dir.Path().string()).exitCode, 0);
  for (const char* program : {"leaftorus", "stonetorus"}) {
    SCOPED_TRACE(program);
    const IndexedImage ringShot = shot(program, std::string(program) + ".png");
    // The ring is drawn: much of the screen is not the background, around the centre.
    EXPECT_GT(DrawnPixels(ringShot), 3000);
    if (std::string(program) == "leaftorus") {
      EXPECT_NE(ringShot.pixels, leafTorus.pixels);
    }
  }
}

TEST(Mesh2cof, SaysWhenItSimplifies) {
  TempDir dir;
  WriteText(dir.File("ring.ply"), BinaryPly(TorusMesh(20, 10)));
  const RunResult r = RunProgram(
      "mesh2cof", {"ring.ply", "ring.cof", "--faces", "100", "--radius=500"}, dir.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::uint8_t> cof = ReadBytes(dir.File("ring.cof"));
  ASSERT_GE(cof.size(), 4u);
  const int faces = (cof[2] | cof[3] << 8) + 1;
  EXPECT_LE(faces, 100);
  EXPECT_EQ(r.err, "mesh2cof: ring.ply: simplified from 400 to " + std::to_string(faces) +
                       " faces, to keep within the 100 faces --faces asks for\n");
  EXPECT_NE(r.out.find(", radius 500, simplified from 400 faces\n"), std::string::npos) << r.out;
}

// The run's standard error and whether it ended, for tests that bound how long it may take.
struct TimedRun {
  int exitCode;
  double seconds;
  std::string err;
};
TimedRun RunWithin(const std::vector<std::string>& args, const TempDir& dir, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const int pid = SpawnProgram("mesh2cof", args, dir.Path().string(), "out.txt", "err.txt");
  const int code = WaitForExit(pid, seconds);
  const std::vector<std::uint8_t> err = ReadBytes(dir.File("err.txt"));
  return {code, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          std::string(err.begin(), err.end())};
}

// Degenerate meshes of a few MB, on which simplification used to take minutes: each answers
// within ten seconds, shown or refused.
TEST(Mesh2cof, DegenerateMeshesAnswerWithinTenSeconds) {
  TempDir dir;
  // One triangle 70,000 times, and a fan of 200,000 triangles round one point.
  std::string repeated = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < 70000; ++i) repeated += "f 1 2 3\n";
  WriteText(dir.File("repeated.obj"), repeated);
  constexpr int kFan = 200000;
  std::string fan = "v 0 0 0\n";
  for (int i = 0; i <= kFan; ++i) {
    const double a = 2 * std::numbers::pi * i / kFan;
    fan += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
  }
  for (int i = 0; i < kFan; ++i)
    fan += "f 1 " + std::to_string(i + 2) + " " + std::to_string(i + 3) + "\n";
  WriteText(dir.File("fan.obj"), fan);
  for (const char* name : {"repeated.obj", "fan.obj"}) {
    SCOPED_TRACE(name);
    const TimedRun run = RunWithin({name, "out.cof"}, dir, 10);
    EXPECT_NE(run.exitCode, -1) << "no answer within 10 seconds";
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << ": " << run.err;
    EXPECT_LT(run.seconds, 10);
    if (std::string(name) == "repeated.obj") {  // the repeats are one triangle
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::vector<std::uint8_t> cof = ReadBytes(dir.File("out.cof"));
      ASSERT_GE(cof.size(), 4u);
      EXPECT_EQ(cof[2] | cof[3] << 8, 0);  // the highest face index
    }
  }
}

// A mesh may name only files in its own folder and below; a glTF whose buffer is a planted
// secret or the environment, or an OBJ that names the password file, is refused in one line
// naming the reference, and nothing is written.
TEST(Mesh2cof, RefusesAMeshThatNamesAFileOutsideItsFolder) {
  TempDir dir;
  const FileMesh torus = TorusMesh(8, 6);
  std::filesystem::create_directories(dir.File("a/b/c/d/parts"));
  std::filesystem::create_directory(dir.File("secret"));
  // The planted secret is bytes a buffer can be read from: read, they would come out as points.
  WriteText(dir.File("secret/key"), GltfBuffer(torus));
  const std::string d = dir.File("a/b/c/d/");
  struct Case {
    const char* name;
    std::string contents;
    std::string reference;
  };
  const Case kCases[] = {
      {"innocent.gltf", GltfNaming(torus, "../../../../secret/key"), "../../../../secret/key"},
      {"environ.gltf", GltfNaming(torus, "../../../../../../../proc/self/environ"),
       "../../../../../../../proc/self/environ"},
      {"passwd.obj", "mtllib ../../../../../../etc/passwd\n" + Obj(torus),
       "../../../../../../etc/passwd"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteText(d + c.name, c.contents);
    const RunResult r = RunProgram("mesh2cof", {c.name, "out.cof"}, d);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "mesh2cof: " + std::string(c.name) + ": it names the file \"" + c.reference +
                         "\", outside its folder (a mesh may name only files in its own folder "
                         "and below)\n");
    EXPECT_FALSE(std::filesystem::exists(d + "out.cof"));
  }
  // Its buffer beside it, or in a folder below it: read.
  WriteText(d + "beside.bin", GltfBuffer(torus));
  WriteText(d + "parts/below.bin", GltfBuffer(torus));
  WriteText(d + "beside.gltf", GltfNaming(torus, "beside.bin"));
  WriteText(d + "below.gltf", GltfNaming(torus, "parts/below.bin"));
  for (const char* name : {"beside.gltf", "below.gltf"}) {
    SCOPED_TRACE(name);
    const RunResult r = RunProgram("mesh2cof", {name, "out.cof"}, d);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "out.cof: 48 points, 96 faces, radius 59, not simplified\n");
  }
}

// A file of a few bytes that announces gigabytes costs the reading child no more than a small
// file may take: a DirectX mesh of 94 bytes that announces 200 million points (the reader takes
// them before it reads them), and a binary glTF of 22 bytes whose chunk claims 4 GB.
TEST(Mesh2cof, AFileOfAFewBytesCannotTakeGigabytes) {
  TempDir dir;
  const std::string points =
      "xof 0303txt 0032\nMesh m {\n200000000;\n0.0;0.0;0.0;,\n"
      "1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n}\n";
  ASSERT_EQ(points.size(), 94u);
  WriteText(dir.File("points.x"), points);
  WriteText(dir.File("chunk.glb"),
            std::string("glTF\x02\0\0\0\x16\0\0\0\xff\xff\xff\xffJSON{}", 22));
  WriteText(dir.File("small.obj"), Obj(TorusMesh(8, 6)));
  const auto peakKb = [&](const std::string& name) {
    const RunResult r =
        RunProgram("peak_memory", {dir.File("peak.txt"), BinPath("mesh2cof"), name, "out.cof"},
                   dir.Path().string());
    const std::vector<std::uint8_t> peak = ReadBytes(dir.File("peak.txt"));
    return std::pair(r, std::atol(std::string(peak.begin(), peak.end()).c_str()));
  };
  const auto [small, smallKb] = peakKb("small.obj");
  ASSERT_EQ(small.exitCode, 0) << small.err;
  for (const char* name : {"points.x", "chunk.glb"}) {
    SCOPED_TRACE(name);
    const auto [r, kb] = peakKb(name);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find("mesh2cof: " + std::string(name) + ": "), 0u) << r.err;
    // The margin every read may take (256 MiB), and what a sanitizer's allocator keeps back.
    EXPECT_LT(kb, smallKb + 512 * 1024) << smallKb << " KiB for a small mesh";
  }
}

// --for=torus fits any mesh to what the torus programs hold, and they show it; without it,
// mesh2cof says when its output is more than they hold.
TEST(Mesh2cof, ForTorusFitsALargeMeshToTheTorusPrograms) {
  TempDir dir;
  if (const auto missing = CopyTorusFiles(dir); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  WriteText(dir.File("big.ply"), BinaryPly(TorusMesh(260, 130)));  // 33800 points, 67600 faces
  const RunResult plain = RunProgram("mesh2cof", {"big.ply", "plain.cof"}, dir.Path().string());
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<std::uint8_t> large = ReadBytes(dir.File("plain.cof"));
  const int largePoints = (large[0] | large[1] << 8) + 1,
            largeFaces = (large[2] | large[3] << 8) + 1;
  EXPECT_NE(plain.err.find("mesh2cof: plain.cof: " + std::to_string(largePoints) + " points and " +
                           std::to_string(largeFaces) +
                           " faces, more than leaftorus and stonetorus hold (1000 points, 2000 "
                           "faces): meshview shows it, and --for=torus makes it fit them\n"),
            std::string::npos)
      << plain.err;

  // It is right: in place of torus.cof the output stops leaftorus at start.
  std::filesystem::copy_file(dir.File("plain.cof"), dir.File("torus.cof"),
                             std::filesystem::copy_options::overwrite_existing);
  const RunResult tooLarge =
      RunProgram("leaftorus", {"--video=none", "--frames=3"}, dir.Path().string());
  EXPECT_EQ(tooLarge.exitCode, 1);
  EXPECT_NE(tooLarge.err.find("Not enough -Engine *FACES*- installed"), std::string::npos)
      << tooLarge.err;

  const RunResult fitted =
      RunProgram("mesh2cof", {"big.ply", "torus.cof", "--for=torus"}, dir.Path().string());
  ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
  EXPECT_EQ(fitted.err.find("more than leaftorus"), std::string::npos) << fitted.err;
  EXPECT_NE(fitted.err.find("mesh2cof: big.ply: simplified from 67600 to "), std::string::npos)
      << fitted.err;
  const std::vector<std::uint8_t> cof = ReadBytes(dir.File("torus.cof"));
  const int points = (cof[0] | cof[1] << 8) + 1, faces = (cof[2] | cof[3] << 8) + 1;
  EXPECT_LE(points, 1000);
  EXPECT_LE(faces, 2000);
  EXPECT_GE(faces, 1000);  // simplified, not destroyed
  for (const char* program : {"leaftorus", "stonetorus"}) {
    SCOPED_TRACE(program);
    const RunResult r = RunProgram(
        program, {"--video=none", "--frames=3", "--ticks-per-frame=40", "--screenshot=shot.png"},
        dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(DrawnPixels(ReadIndexedPng(dir.File("shot.png"))), 3000);
  }
}

TEST(Mesh2cof, RefusesBadCommandLinesAndFilesLeavingTheOutputAsItWas) {
  TempDir dir;
  WriteText(dir.File("ring.obj"), Obj(TorusMesh(8, 6)));
  WriteText(dir.File("lines.obj"), "v 0 0 0\nv 1 0 0\nl 1 2\n");
  WriteText(dir.File("huge.ply"), PlyClaimingFaces(std::uint64_t{1} << 31));
  WriteText(dir.File("empty.stl"), "");
  const std::string ply = BinaryPly(TorusMesh(8, 6));
  WriteText(dir.File("cut.ply"), ply.substr(0, ply.size() / 2));
  WriteText(dir.File("garbage.obj"), std::string(500, '\x01'));
  // One point, and a face whose second corner is point 1.
  WriteBytes(dir.File("past.cof"), {0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 1, 0, 0, 0});
  std::filesystem::create_directory(dir.File("folder.obj"));
  ASSERT_EQ(::mkfifo(dir.File("pipe.obj").c_str(), 0644), 0);
  const std::vector<std::uint8_t> old = {1, 2, 3};
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the first line of standard error
  };
  const Case kCases[] = {
      {{}, 2, "mesh2cof: an input and an output file are needed"},
      {{"ring.obj"}, 2, "mesh2cof: an input and an output file are needed"},
      {{"ring.obj", "out.cof", "more.cof"}, 2, "mesh2cof: an input and an output file are needed"},
      {{"ring.obj", "out.obj"}, 2, "mesh2cof: the output's name must end in .cof: out.obj"},
      {{"ring.obj", "out.cof", "--size=3"}, 2, "mesh2cof: unknown option '--size=3'"},
      {{"ring.obj", "out.cof", "--radius=0"},
       2,
       "mesh2cof: invalid value '0' for --radius (a number from 1 to 4000)"},
      {{"ring.obj", "out.cof", "--for=meshview"},
       2,
       "mesh2cof: invalid value 'meshview' for --for (torus: leaftorus and stonetorus)"},
      {{"missing.obj", "out.cof"},
       1,
       "mesh2cof: cannot read missing.obj: No such file or directory"},
      {{"folder.obj", "out.cof"}, 1, "mesh2cof: cannot read folder.obj: Is a directory"},
      {{"pipe.obj", "out.cof"}, 1, "mesh2cof: cannot read pipe.obj: not a regular file\n"},
      {{"lines.obj", "out.cof"}, 1, "mesh2cof: lines.obj: holds no triangles"},
      {{"huge.ply", "out.cof"},
       1,
       "mesh2cof: huge.ply: its header announces 2147483648 elements \"face\", more than the 49 "
       "bytes after it can hold"},
      {{"empty.stl", "out.cof"}, 1, "mesh2cof: empty.stl: "},
      {{"cut.ply", "out.cof"}, 1, "mesh2cof: cut.ply: it ends inside its elements \"face\""},
      {{"garbage.obj", "out.cof"}, 1, "mesh2cof: garbage.obj: "},
      {{"past.cof", "out.cof"}, 1, "mesh2cof: past.cof: face 0 names point 1, beyond the last"},
      {{"ring.obj", "nowhere/out.cof"}, 1, "mesh2cof: cannot "},
  };
  for (const Case& c : kCases) {
    std::string trace = "mesh2cof";
    for (const auto& a : c.args) trace += " " + a;
    SCOPED_TRACE(trace);
    WriteBytes(dir.File("out.cof"), old);
    const RunResult r = RunProgram("mesh2cof", c.args, dir.Path().string());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    EXPECT_EQ(ReadBytes(dir.File("out.cof")), old);
  }
  const RunResult help = RunProgram("mesh2cof", {"--help"}, dir.Path().string());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(
      help.out.rfind("Usage: mesh2cof IN OUT.cof [--radius=R] [--faces=N] [--for=torus]\n", 0), 0u);
  EXPECT_NE(help.out.find("--faces=N"), std::string::npos);
  EXPECT_NE(help.out.find("--for=torus"), std::string::npos);
  const RunResult version = RunProgram("mesh2cof", {"-V"}, dir.Path().string());
  EXPECT_EQ(version.out, "mesh2cof " VGA_VERSION "\n");
}

}  // namespace
