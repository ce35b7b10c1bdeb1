// .cof object files: layout, checked reads, the memory estimate and report, the refused face.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/state.h"
#include "pc/heap.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace engine;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Builds .cof images in memory and checks what LoadObject makes of them as files in a temporary
// folder, and LoadObjectFromMemory directly as bytes. Good images are compared, array by array,
// with the points and faces they were built from, and the free heap bytes before, during and after
// a load show what it takes and that FreeObject gives it back. Loads that must end the program run
// inside EXPECT_EXIT, in a child process, so exit code and stderr can be checked while the engine,
// heap and object of the parent stay as they were.
struct Point {
  std::int16_t x, y, z;
};
struct Face {
  std::uint16_t a, b, c;
};

// The image is a 4-byte header, then 6 bytes for a point and 6 for a face, so 8 points and 12
// faces give 4 + 48 + 72 = 124 bytes. Both lists need at least one entry, because the header holds
// the highest index and size() - 1 wraps around on an empty list.
std::vector<std::uint8_t> CofBytes(const std::vector<Point>& points,
                                   const std::vector<Face>& faces) {
  std::vector<std::uint8_t> bytes;
  testing_support::AppendWord(bytes, static_cast<unsigned>(points.size() - 1));
  testing_support::AppendWord(bytes, static_cast<unsigned>(faces.size() - 1));
  for (const Point& p : points) {
    // The cast keeps the 16 bits of a negative coordinate: -1 goes out as 0xffff, with no sign
    // bits above the word.
    testing_support::AppendWord(bytes, static_cast<std::uint16_t>(p.x));
    testing_support::AppendWord(bytes, static_cast<std::uint16_t>(p.y));
    testing_support::AppendWord(bytes, static_cast<std::uint16_t>(p.z));
  }
  for (const Face& f : faces)
    testing_support::AppendWord(bytes, f.a), testing_support::AppendWord(bytes, f.b),
        testing_support::AppendWord(bytes, f.c);
  return bytes;
}

// The last point sits at both ends of the 16-bit range, so a loader that read coordinates as
// unsigned words would fail on it.
const std::vector<Point> kCubePoints = {{-1, -1, 0}, {-1, -1, 2}, {1, -1, 0}, {1, -1, 2},
                                        {-1, 1, 0},  {1, 1, 0},   {1, 1, 2},  {-32768, 32767, -5}};
// Corners run from 0 to 7, so the highest point is named by good faces too.
const std::vector<Face> kCubeFaces = {{2, 3, 1}, {1, 0, 2}, {4, 5, 6}, {6, 7, 4},
                                      {2, 5, 4}, {4, 0, 2}, {3, 6, 5}, {5, 2, 3},
                                      {1, 7, 6}, {6, 3, 1}, {0, 4, 7}, {7, 1, 0}};

class Objects : public testing::Test {
 protected:
  // The capacity is set again for each test because some tests shrink it to a few hundred bytes.
  void SetUp() override {
    StartUp();
    pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
  }
  void TearDown() override { RemoveEngine(); }

  // A failed ASSERT here returns from this helper alone; the calling test goes on. The two size
  // checks come first because the loops below index the object's arrays by the expected counts.
  void ExpectLoaded(const Object3D& o, const std::vector<Point>& points,
                    const std::vector<Face>& faces) {
    ASSERT_EQ(o.PointHigh, points.size() - 1);
    ASSERT_EQ(o.FaceHigh, faces.size() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      EXPECT_EQ(o.PointX[i], points[i].x);
      EXPECT_EQ(o.PointY[i], points[i].y);
      EXPECT_EQ(o.PointZ[i], points[i].z);
      // The OR is 0 just when all three are 0: a load leaves the normals cleared, as the file
      // holds none.
      EXPECT_EQ(o.NormalX[i] | o.NormalY[i] | o.NormalZ[i], 0);
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
      SCOPED_TRACE("face " + std::to_string(f));
      EXPECT_EQ(o.VertexA[f], faces[f].a);
      EXPECT_EQ(o.VertexB[f], faces[f].b);
      EXPECT_EQ(o.VertexC[f], faces[f].c);
    }
  }

  TempDir dir_;
};

TEST_F(Objects, SixteenByteFileHoldsOnePointAndOneFace) {
  const auto bytes = CofBytes({{1, -2, 3}}, {{0, 0, 0}});
  ASSERT_EQ(bytes.size(), 16u);
  WriteBytes(dir_.File("one.cof"), bytes);
  // Taken before the load, so the difference afterwards is what this object occupies.
  const std::size_t before = pc::heap::FreeBytes();
  Object3D o;
  LoadObject(dir_.File("one.cof"), o);
  ExpectLoaded(o, {{1, -2, 3}}, {{0, 0, 0}});
  EXPECT_EQ(before - pc::heap::FreeBytes(), 96u);  // 9n + 6m + 96 with n = m = 0
  FreeObject(o);
  EXPECT_EQ(pc::heap::FreeBytes(), before);
  EXPECT_EQ(o.PointHigh, 0);
}

TEST_F(Objects, CubeFileLayoutAndExtraBytes) {
  auto bytes = CofBytes(kCubePoints, kCubeFaces);
  ASSERT_EQ(bytes.size(), 124u);
  // Points from offset 4, faces from offset 52, each a little-endian word.
  EXPECT_EQ(bytes[4], 0xff);
  // The first coordinate is -1, so both its bytes are 0xff and the order can't be told from them;
  // the 2 at offset 52 = 4 + 8 * 6 shows the low byte coming first.
  EXPECT_EQ(bytes[5], 0xff);
  EXPECT_EQ(bytes[52], 2);
  for (const bool extra : {false, true}) {
    SCOPED_TRACE(extra ? "with bytes after the last face" : "exact size");
    // Five bytes are less than one face record; the header's counts decide where reading ends, not
    // the file size.
    if (extra) bytes.insert(bytes.end(), {9, 9, 9, 9, 9});
    WriteBytes(dir_.File("cube.cof"), bytes);
    const std::size_t before = pc::heap::FreeBytes();
    Object3D o;
    LoadObject(dir_.File("cube.cof"), o);
    ExpectLoaded(o, kCubePoints, kCubeFaces);
    // With highest indices 7 and 11 this is 63 + 66 + 96 = 225 bytes, the same with and without
    // the extra bytes.
    EXPECT_EQ(before - pc::heap::FreeBytes(), 9u * 7 + 6 * 11 + 96);
    FreeObject(o);
    EXPECT_EQ(pc::heap::FreeBytes(), before);
  }
}

TEST_F(Objects, OneByteShortStopsWithReadError) {
  auto bytes = CofBytes(kCubePoints, kCubeFaces);
  bytes.pop_back();
  WriteBytes(dir_.File("short.cof"), bytes);
  Object3D o;
  // The pattern is not anchored at the start and allows a path before the name, since the
  // temporary folder differs from run to run.
  EXPECT_EXIT(LoadObject(dir_.File("short.cof"), o), testing::ExitedWithCode(100),
              "Runtime error 100: .*short\\.cof");
}

TEST_F(Objects, MissingFileNamesItAndRemovesTheEngine) {
  // Installed in the parent, so the child starts with an engine that the failing load has to
  // remove.
  InstallEngine(10, 10);
  Object3D o;
  EXPECT_EXIT(
      {
        if (::chdir(dir_.Path().c_str()) != 0) std::abort();
        std::atexit([] {
          // Runs while the child exits and prints just when the engine is gone by then. The
          // pattern ends in this line, so an engine still installed fails the test.
          if (!EngineInstalled) std::fputs("engine removed\n", stderr);
        });
        LoadObject("torus.cof", o);
      },
      testing::ExitedWithCode(1), "^File not found torus\\.cof\nengine removed\n$");
  EXPECT_EXIT(LoadObject("", o), testing::ExitedWithCode(1), "^File not found \n$");
}

TEST_F(Objects, ANameThatIsNoReadableFileGivesTheReasonOnASecondLine) {
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir);  // puts something by the name torus.cof
    const char* second;                // the line after "File not found torus.cof", or ""
  };
  // The pipe is the delicate case: opening one for reading waits for a writer, so a loader that
  // opened it before checking its type would hang here.
  constexpr Case kCases[] = {
      {"nothing", [](const TempDir&) {}, ""},
      {"a folder", [](const TempDir& d) { std::filesystem::create_directory(d.File("torus.cof")); },
       "torus.cof: is a directory\n"},
      {"a named pipe", [](const TempDir& d) { ::mkfifo(d.File("torus.cof").c_str(), 0644); },
       "torus.cof: is not a regular file\n"},
      {"a link loop",
       [](const TempDir& d) {
         // Each link's target is the other link, so resolving either name goes round until the
         // system gives up.
         std::filesystem::create_symlink("loop.cof", d.File("torus.cof"));
         std::filesystem::create_symlink("torus.cof", d.File("loop.cof"));
       },
       "torus.cof: Too many levels of symbolic links\n"},
      {"a link to nothing",
       [](const TempDir& d) { std::filesystem::create_symlink("gone.cof", d.File("torus.cof")); },
       "torus.cof: is a link to a file that does not exist\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, because each one puts its own kind of entry under the same name.
    TempDir dir;
    c.make(dir);
    InstallEngine(10, 10);
    Object3D o;
    EXPECT_EXIT(
        {
          if (::chdir(dir.Path().c_str()) != 0) std::abort();
          LoadObject("torus.cof", o);
        },
        testing::ExitedWithCode(1), "^File not found torus\\.cof\n" + std::string(c.second) + "$");
    // The exit happened in the child, so the parent's engine is still installed and must go before
    // the next case installs another.
    RemoveEngine();
  }
}

TEST_F(Objects, FaceNamingAPointBeyondTheObjectIsRefused) {
  struct Case {
    const char* what;
    Face bad;
    int index;
  };
  // With 8 points, 8 is the first index refused. 65535 would be -1 as a signed word and slip under
  // a check against 7.
  constexpr Case kCases[] = {{"corner a", {8, 0, 1}, 8},
                             {"corner c", {0, 1, 9}, 9},
                             {"largest word", {0, 65535, 1}, 65535}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto faces = kCubeFaces;
    // Faces 0 to 2 stay good, so the message must count to face 3.
    faces[3] = c.bad;
    WriteBytes(dir_.File("bad.cof"), CofBytes(kCubePoints, faces));
    Object3D o;
    EXPECT_EXIT(LoadObject(dir_.File("bad.cof"), o), testing::ExitedWithCode(1),
                "^Mega fatal error!!!!!\nFace with a point beyond the object in .*bad\\.cof\n"
                "Face          : 3\nPoint index   : " +
                    std::to_string(c.index) + "\nHighest point : 7\n$");
  }
  // The highest point itself is a valid corner.
  auto faces = kCubeFaces;
  faces[3] = {7, 7, 7};
  WriteBytes(dir_.File("edge.cof"), CofBytes(kCubePoints, faces));
  Object3D o;
  LoadObject(dir_.File("edge.cof"), o);
  EXPECT_EQ(o.VertexA[3], 7);
  FreeObject(o);
}

// Records are read in order and the first problem stops the load: a file cut short stops with
// the read error where it ends before the bad face, with the bad face's message where it ends
// after it (the face itself complete).
TEST_F(Objects, ACutFileAndABadFaceStopAtWhicheverComesFirst) {
  auto faces = kCubeFaces;
  faces[3] = {0, 9, 1};  // face 3 names point 9 of 8
  const auto whole = CofBytes(kCubePoints, faces);
  // 4 + 6 * 8 = 52. Face 3 takes bytes 70 to 75, so a cut at 75 leaves it incomplete and a read
  // error, while a cut at 76 holds all of it and its bad corner is reported.
  const std::size_t faceStart = 4 + 6 * kCubePoints.size();
  struct Case {
    const char* what;
    std::size_t bytes;
    int exitCode;
  };
  const Case kCases[] = {
      {"in the header", 3, 100},
      {"within the points", faceStart - 5, 100},
      {"after the points", faceStart, 100},
      {"within face 2", faceStart + 6 * 2 + 3, 100},
      {"within the bad face", faceStart + 6 * 3 + 5, 100},
      {"right after the bad face", faceStart + 6 * 4, 1},
      {"one byte short of the end", whole.size() - 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_.File("cut.cof"),
               std::vector<std::uint8_t>(whole.begin(), whole.begin() + c.bytes));
    Object3D o;
    EXPECT_EXIT(LoadObject(dir_.File("cut.cof"), o), testing::ExitedWithCode(c.exitCode),
                c.exitCode == 100 ? "Runtime error 100: .*cut\\.cof" : "Face          : 3\n");
  }
}

// The load from memory reads what LoadObject reads and refuses what it refuses, in words, with
// nothing taken from the heap.
TEST_F(Objects, FromMemoryLoadsTheSameAndRefusesBadFilesInWords) {
  auto bytes = CofBytes(kCubePoints, kCubeFaces);
  bytes.insert(bytes.end(), {9, 9});  // ignored, as by LoadObject
  const std::size_t before = pc::heap::FreeBytes();
  Object3D o;
  ASSERT_EQ(LoadObjectFromMemory(bytes, o), std::nullopt);
  ExpectLoaded(o, kCubePoints, kCubeFaces);
  EXPECT_EQ(before - pc::heap::FreeBytes(), 9u * 7 + 6 * 11 + 96);
  FreeObject(o);

  auto badFace = kCubeFaces;
  badFace[5] = {0, 8, 1};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string reason;
  };
  // The bytes already carry two extra at the end, so the cut counts from the start: 123 is one
  // less than the 124 the header calls for.
  const Case kCases[] = {
      {"empty", {}, "holds 0 bytes, less than the 4-byte header"},
      {"one byte short", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 123),
       "holds 123 bytes, but its header announces 8 points and 12 faces in 124"},
      {"a face past the points", CofBytes(kCubePoints, badFace),
       "face 5 names point 8, beyond the last point, 7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Object3D refused;
    // An empty optional equals no string, so a load that wrongly succeeds fails here as well.
    EXPECT_EQ(LoadObjectFromMemory(c.bytes, refused), c.reason);
    EXPECT_EQ(pc::heap::FreeBytes(), before);
  }
}

TEST_F(Objects, EstimateAboveFreeBytesStopsWithTheFiveLines) {
  // Capacity less free bytes is what is in use, so adding 257 to it leaves exactly 257 free, one
  // below the estimate. The child's change of capacity is lost with the child, hence the second
  // call further down.
  WriteBytes(dir_.File("cube.cof"), CofBytes(kCubePoints, kCubeFaces));
  Object3D o;
  // 12 * 7 + 6 * 11 + 108 = 258 demanded.
  EXPECT_EXIT(
      {
        pc::heap::SetCapacity(pc::heap::Capacity() - pc::heap::FreeBytes() + 257);
        LoadObject(dir_.File("cube.cof"), o);
      },
      testing::ExitedWithCode(1),
      "^Memory error!\nNot enough memory free!\nFree mem        : 257\n"
      "Demanded memory : 258\nMemory needed   : 1\n$");
  // Without the check the 225 bytes actually needed fit.
  pc::heap::SetCapacity(pc::heap::Capacity() - pc::heap::FreeBytes() + 257);
  // The estimate of 258 would still refuse this load; switched off, the allocations themselves
  // decide, and 257 - 225 leaves 32 bytes.
  MemoryCheck = false;
  LoadObject(dir_.File("cube.cof"), o);
  EXPECT_EQ(pc::heap::FreeBytes(), 257u - 225u);
  FreeObject(o);
}

TEST_F(Objects, MemoryReportGivesTheFiguresOfTheLoad) {
  WriteBytes(dir_.File("cube.cof"), CofBytes(kCubePoints, kCubeFaces));
  pc::heap::SetCapacity(pc::heap::Capacity() - pc::heap::FreeBytes() + 1000);
  MemoryReport = true;
  Object3D o;
  // Capturing spans the load alone, so the exact comparison below sees just the report.
  testing::internal::CaptureStderr();
  LoadObject(dir_.File("cube.cof"), o);
  const std::string report = testing::internal::GetCapturedStderr();
  FreeObject(o);
  // 1000 - 225 = 775 bytes are free afterwards, and the last figure is the estimate less the use,
  // 258 - 225 = 33.
  EXPECT_EQ(report,
            "Before getmem: 1000\n"
            "After getmem              : 775\n"
            "Memory demanded           : 258\n"
            "Actual memory amount used : 225\n"
            "Memory lost in cyberspace : 33\n");
}

}  // namespace
