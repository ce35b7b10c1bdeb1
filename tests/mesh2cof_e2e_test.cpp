// mesh2cof run as a user runs it: the file it writes is the import's, LoadObject loads it and the
// torus programs show it in place of torus.cof; its summary, its note when it simplifies, its
// help, and the command lines and files it refuses, leaving an earlier output as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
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
  if (const auto missing =
          CopyAssets(dir, {"torus.cof", "leaves.pcx", "fargetab.bla", "stein.pcx"});
      !missing.empty()) {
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
    const std::uint8_t background = ringShot.At(0, 0);
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) drawn += ringShot.At(x, y) != background;
    EXPECT_GT(drawn, 3000);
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
  EXPECT_EQ(r.err,
            "mesh2cof: ring.ply: simplified from 400 to " + std::to_string(faces) + " faces\n");
  EXPECT_NE(r.out.find(", radius 500, simplified from 400 faces\n"), std::string::npos) << r.out;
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
  EXPECT_EQ(help.out.rfind("Usage: mesh2cof IN OUT.cof [--radius=R] [--faces=N]\n", 0), 0u);
  EXPECT_NE(help.out.find("--faces=N"), std::string::npos);
  const RunResult version = RunProgram("mesh2cof", {"-V"}, dir.Path().string());
  EXPECT_EQ(version.out, "mesh2cof " VGA_VERSION "\n");
}

}  // namespace
