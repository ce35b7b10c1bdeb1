// Normals: the worked examples, the capacity checks, the progress log, and the one-pass point
// phase held against the plain double loop over points and faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

#include "engine/normals.h"
#include "engine/objects.h"
#include "engine/shaping.h"
#include "engine/state.h"
#include "pc/extended.h"
#include "tests/support/run_program.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace engine;

// An object on the heap as LoadObject would take it, every point and face 0 until set.
struct Mesh : testing_support::TestMesh {
  Mesh(std::size_t points, std::size_t faces)
      : TestMesh(std::vector<testing_support::MeshPoint>(points, {0, 0, 0, 0, 0, 0}),
                 std::vector<testing_support::MeshFace>(faces, {0, 0, 0})) {}
  void SetPoint(int i, int px, int py, int pz) {
    object.PointX[i] = static_cast<std::int16_t>(px),
    object.PointY[i] = static_cast<std::int16_t>(py);
    object.PointZ[i] = static_cast<std::int16_t>(pz);
  }
  void SetFace(int f, int pa, int pb, int pc) {
    object.VertexA[f] = static_cast<std::uint16_t>(pa),
    object.VertexB[f] = static_cast<std::uint16_t>(pb);
    object.VertexC[f] = static_cast<std::uint16_t>(pc);
  }
  // One axis of every point's normal bytes.
  std::vector<std::uint8_t> Normals(const pc::heap::Array<std::uint8_t>& axis) const {
    return {axis.data(), axis.data() + object.PointHigh + 1};
  }
};

struct Bytes {
  int x, y, z;
};

void ExpectNormal(const Mesh& m, int i, Bytes expected) {
  SCOPED_TRACE("point " + std::to_string(i));
  EXPECT_EQ(m.object.NormalX[i], expected.x);
  EXPECT_EQ(m.object.NormalY[i], expected.y);
  EXPECT_EQ(m.object.NormalZ[i], expected.z);
}

class Normals : public testing::Test {
 protected:
  void SetUp() override { StartUp(); }
  void TearDown() override { RemoveEngine(); }
};

// The right-angled face in the xy plane of the worked example: (0, 0, 10000) rescaled twice.
Mesh ExampleMesh() {
  Mesh m(5, 3);
  m.SetPoint(0, 100, 0, 0);
  m.SetPoint(1, 0, 100, 0);
  m.SetPoint(2, 0, 0, 0);
  m.SetPoint(3, 7, 7, 7);  // used by no face
  m.SetPoint(4, 1, 0, 0);
  m.SetFace(0, 0, 1, 2);
  m.SetFace(1, 2, 2, 2);  // corners coincide
  m.SetFace(2, 4, 1, 2);  // a tall thin face whose cross product is (0, 0, 100)
  return m;
}

TEST_F(Normals, WorkedExamples) {
  InstallEngine(2, 4);  // capacities equal to the high indices are enough
  Mesh m = ExampleMesh();
  Calcnormals(m.object);
  EXPECT_EQ(static_cast<std::int16_t>(FaceA[0]), 0);
  EXPECT_EQ(static_cast<std::int16_t>(FaceB[0]), 0);
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[0]), 124);
  EXPECT_EQ(FaceA[1] | FaceB[1] | FaceC[1], 0);  // degenerate face: no direction
  // |n| = 100: 100 / 103 * 127 rounds to 123; 123 + 3 is below 128, so one pass only.
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[2]), 123);
  ExpectNormal(m, 0, {128, 128, 252});  // one face: k = 1, len 127
  ExpectNormal(m, 3, {128, 128, 128});  // no face
  ExpectNormal(m, 4, {128, 128, 252});  // 123 * 128 / 126 = 124
  // Point 1: two faces, sum 247, k 2, z 123.
  ExpectNormal(m, 1, {128, 128, 252});
  // Point 2: faces 0 and 2 once, the degenerate face three times: k = 5, sum 247, z = 49,
  // len 52, 49 * 128 / 52 = 120.
  ExpectNormal(m, 2, {128, 128, 248});
}

TEST_F(Normals, SmallFacesKeepShortNormals) {
  InstallEngine(0, 2);
  Mesh m(3, 1);
  m.SetPoint(0, 1, 0, 0);
  m.SetPoint(1, 0, 1, 0);
  m.SetFace(0, 0, 1, 2);
  ComputeFaceNormals(m.object);
  // A cross product of length 1: 1 / 4 * 127 = 31.75.
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[0]), 32);
  // The opposite winding points the other way.
  m.SetFace(0, 1, 0, 2);
  ComputeFaceNormals(m.object);
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[0]), -32);
}

TEST_F(Normals, FailureMessages) {
  Mesh m = ExampleMesh();  // FaceHigh 2, PointHigh 4
  EXPECT_EXIT(Calcnormals(m.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!!\n-Engine- was not installed!!! Exiting procedure "
              "Calcnormals\n$");
  InstallEngine(1, 3);
  EXPECT_EXIT(Calcnormals(m.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!\nNot enough -Engine \\*FACES\\*- installed to calculate "
              "normals!\nCurrent engine faces : 1\nDemanded amount      : 2\n$");
  RemoveEngine();
  InstallEngine(2, 3);
  EXPECT_EXIT(Calcnormals(m.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!\nNot enough -Engine \\*POINTS\\*- installed to calculate "
              "normals!\nCurrent engine points : 3\nDemanded amount       : 4\n$");
}

TEST_F(Normals, ConsoleUntouchedWithoutReportAndOneLinePerPhaseInALog) {
  InstallEngine(2, 4);
  Mesh m = ExampleMesh();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  Calcnormals(m.object);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  MemoryReport = true;
  const std::vector<std::uint8_t> quiet = m.Normals(m.object.NormalZ);
  testing::internal::CaptureStderr();
  Calcnormals(m.object);
  // Standard error is not a terminal here: each phase's last number, once.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nCalculating object normals\n"
            "Faces: 2     Points: 4\n"
            "\n"
            "Calc face norms (0..2)\n2\n"
            "Face norms -> Pnt norms (0..4)  zzzZZ\n4\n"
            "Pnt norms length (0..4)\n4\n");
  EXPECT_EQ(m.Normals(m.object.NormalZ), quiet);  // the report changes nothing else
}

// The point phase as a plain search: every point against every face corner, in exact sums.
std::vector<PointNormalSum> ReferenceSums(const Object3D& o) {
  std::vector<PointNormalSum> sums;
  for (std::uint32_t i = 0; i <= o.PointHigh; ++i) {
    PointNormalSum s{0, 0, 0, 0};
    for (std::uint32_t f = 0; f <= o.FaceHigh; ++f) {
      for (const std::uint16_t corner : {o.VertexA[f], o.VertexB[f], o.VertexC[f]}) {
        if (corner != i) continue;
        s.x += static_cast<std::int16_t>(FaceA[f]);
        s.y += static_cast<std::int16_t>(FaceB[f]);
        s.z += static_cast<std::int16_t>(FaceC[f]);
        ++s.corners;
      }
    }
    sums.push_back(s);
  }
  return sums;
}

// The normal bytes as the narrow counters gave them: sums kept in 16 bits and the corner count in
// 8, each wrapping, then averaged and rescaled as the last phase does. `wrapped` tells whether any
// of them did wrap.
struct NarrowNormals {
  std::vector<std::uint8_t> x, y, z;
  bool wrapped = false;
};

NarrowNormals NarrowCounterNormals(const Object3D& o) {
  NarrowNormals n;
  for (const PointNormalSum& s : ReferenceSums(o)) {
    const auto wrap16 = [&](std::int32_t v) {
      if (v < INT16_MIN || v > INT16_MAX) n.wrapped = true;
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    };
    const std::int16_t sx = wrap16(s.x), sy = wrap16(s.y), sz = wrap16(s.z);
    if (s.corners > 255) n.wrapped = true;
    const int count = static_cast<std::uint8_t>(s.corners);
    const int k = count == 0 ? 1 : count;
    const std::int32_t x = sx / k, y = sy / k, z = sz / k;
    std::int64_t len = static_cast<std::int64_t>(std::nearbyint(
                           std::sqrt(static_cast<long double>(x * x + y * y + z * z)))) +
                       3;
    if (len == 0) len = 1;
    n.x.push_back(static_cast<std::uint8_t>(x * 128 / len + 128));
    n.y.push_back(static_cast<std::uint8_t>(y * 128 / len + 128));
    n.z.push_back(static_cast<std::uint8_t>(z * 128 / len + 128));
  }
  return n;
}

Mesh RandomMesh(std::size_t points, std::size_t faces, int extent, unsigned seed) {
  Mesh m(points, faces);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> coordinate(-extent, extent);
  std::uniform_int_distribution<int> point(0, static_cast<int>(points) - 1);
  for (std::size_t i = 0; i < points; ++i)
    m.SetPoint(static_cast<int>(i), coordinate(random), coordinate(random), coordinate(random));
  for (std::size_t f = 0; f < faces; ++f) {
    const int pa = point(random);
    // Some faces name a point twice, which counts twice.
    const int pb = f % 7 == 0 ? pa : point(random);
    m.SetFace(static_cast<int>(f), pa, pb, point(random));
  }
  return m;
}

TEST_F(Normals, OnePassPointSumsEqualTheDoubleLoop) {
  struct Case {
    const char* what;
    std::size_t points, faces;
    int extent;
  };
  // Few points and many faces: counts pass 255 and sums pass 16 bits, which must not wrap.
  constexpr Case kCases[] = {{"crowded points", 40, 12000, 200},
                             {"sparse faces", 3000, 500, 3000},
                             {"one point", 1, 300, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    InstallEngine(20000, 5000);
    Mesh m = RandomMesh(c.points, c.faces, c.extent, 1234);
    ComputeFaceNormals(m.object);
    const std::vector<PointNormalSum> expected = ReferenceSums(m.object);
    SumPointNormals(m.object);
    ASSERT_EQ(PointNormalSums.size(), c.points);
    for (std::size_t i = 0; i < c.points; ++i) {
      ASSERT_EQ(PointNormalSums[i].x, expected[i].x) << i;
      ASSERT_EQ(PointNormalSums[i].y, expected[i].y) << i;
      ASSERT_EQ(PointNormalSums[i].z, expected[i].z) << i;
      ASSERT_EQ(PointNormalSums[i].corners, expected[i].corners) << i;
    }
    // The whole of Calcnormals ends where the reference sums, rescaled, end.
    ScalePointNormals(m.object);
    const auto x = m.Normals(m.object.NormalX), y = m.Normals(m.object.NormalY),
               z = m.Normals(m.object.NormalZ);
    std::fill_n(m.object.NormalX.data(), c.points, 0);
    Calcnormals(m.object);
    EXPECT_EQ(m.Normals(m.object.NormalX), x);
    EXPECT_EQ(m.Normals(m.object.NormalY), y);
    EXPECT_EQ(m.Normals(m.object.NormalZ), z);
    RemoveEngine();
  }
}

// Wherever the narrow counters did not wrap, the normals are the same bit for bit: the asset
// torus as loaded and as the torus programs shape it, and random meshes below the wrap.
TEST_F(Normals, WhereTheNarrowCountersDidNotWrapTheNormalsAreUnchanged) {
  InstallEngine(20000, 5000);
  const auto expectUnchanged = [](Object3D& o) {
    ComputeFaceNormals(o);
    const NarrowNormals narrow = NarrowCounterNormals(o);
    ASSERT_FALSE(narrow.wrapped) << "not a mesh below the wrap";
    Calcnormals(o);
    const std::size_t n = std::size_t{o.PointHigh} + 1;
    const auto bytes = [n](const pc::heap::Array<std::uint8_t>& axis) {
      return std::vector<std::uint8_t>(axis.data(), axis.data() + n);
    };
    EXPECT_EQ(bytes(o.NormalX), narrow.x);
    EXPECT_EQ(bytes(o.NormalY), narrow.y);
    EXPECT_EQ(bytes(o.NormalZ), narrow.z);
  };
  const std::string torusFile = testing_support::AssetDir() + "/torus.cof";
  if (!std::filesystem::exists(torusFile)) GTEST_SKIP() << "no asset torus at " << torusFile;
  for (const bool shaped : {false, true}) {
    SCOPED_TRACE(shaped ? "the torus shaped as the programs shape it" : "the torus as loaded");
    Object3D torus;
    LoadObject(torusFile, torus);
    if (shaped) {
      DeformObject(torus, 100, 80, 100, 20, 10, 30);
      CentreObject(torus);
    }
    expectUnchanged(torus);
    FreeObject(torus);
  }
  // At most about 255 corners a point and sums within 16 bits: many points per face.
  struct Case {
    std::size_t points, faces;
    int extent;
    unsigned seed;
  };
  constexpr Case kCases[] = {
      {50, 2000, 300, 1}, {200, 3000, 3000, 2}, {1000, 900, 30000, 3}, {5, 200, 50, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, " << c.faces << " faces");
    Mesh m = RandomMesh(c.points, c.faces, c.extent, c.seed);
    expectUnchanged(m.object);
  }
}

// 300 thin faces around one centre point, all wound the same way in the xy plane: every face
// normal is +z, so the centre's must be too. Counted in 8 bits (300 wraps to 44) and summed in
// 16 (300 * 124 wraps negative), it pointed backwards.
TEST_F(Normals, TheCentreOfA300FaceFanPointsTheFansWay) {
  constexpr int kRim = 300;
  InstallEngine(kRim, kRim);
  Mesh m(kRim + 1, kRim);
  m.SetPoint(0, 0, 0, 0);
  for (int i = 0; i < kRim; ++i) {
    const double angle = 2 * std::numbers::pi * i / kRim;
    m.SetPoint(1 + i, static_cast<int>(std::lround(2000 * std::cos(angle))),
               static_cast<int>(std::lround(2000 * std::sin(angle))), 0);
  }
  // (P[a] - P[c]) x (P[b] - P[c]) with the centre as c and the rim counter-clockwise: +z.
  for (int i = 0; i < kRim; ++i) m.SetFace(i, 1 + i, 1 + (i + 1) % kRim, 0);
  Calcnormals(m.object);
  ExpectNormal(m, 0, {128, 128, 252});
  for (int i = 1; i <= kRim; ++i) {
    EXPECT_EQ(m.object.NormalZ[i], 252) << i;  // the rim, two faces a point
  }
}

// The normals' two roundings on their fast paths against the extended-precision computation
// they stand for. Roots: every square below 2^22, those just below and above the squares of
// halves (where a root comes nearest a half) up to the double path's end at 2^52 and beyond,
// and a spread of the whole 64-bit range.
TEST(NormalRoundings, RootsRoundAsTheExtendedPrecisionRoot) {
  using pc::Extended;
  const auto extended = [](std::uint64_t n) {
    const Extended e =
        n < (std::uint64_t{1} << 63)
            ? Extended::FromInteger(static_cast<std::int64_t>(n))
            : Extended::FromInteger(static_cast<std::int64_t>(n >> 1)) * Extended::FromInteger(2) +
                  Extended::FromInteger(static_cast<std::int64_t>(n & 1));
    return Sqrt(e).Nearest();
  };
  for (std::uint64_t n = 0; n < (1u << 22); ++n) {
    ASSERT_EQ(engine::RoundedRoot(n), extended(n)) << n;
  }
  std::mt19937_64 random(11);
  std::vector<std::uint64_t> values = {(std::uint64_t{1} << 52) - 1, std::uint64_t{1} << 52,
                                       ~std::uint64_t{0}, std::uint64_t{3} << 62};
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t q = random() >> (38 - i % 16);  // up to 2^26 .. 2^41
    values.push_back(q * q + q);                        // just below (q + 1/2)^2
    values.push_back(q * q + q + 1);                    // just above
    values.push_back(random() >> (i % 64));
  }
  for (const std::uint64_t n : values) ASSERT_EQ(engine::RoundedRoot(n), extended(n)) << n;
}

// Scaling: every component of every length up to 800 (among them every quotient that is a
// half exactly), and random components of lengths up to 2^32.
TEST(NormalRoundings, ScalingRoundsAsTheExtendedPrecisionQuotient) {
  using pc::Extended;
  const auto extended = [](std::int32_t v, std::int64_t len) {
    return (Extended::FromInteger(v) / Extended::FromInteger(len) * Extended::FromInteger(127))
        .Nearest();
  };
  for (std::int64_t len = 1; len <= 800; ++len) {
    for (auto v = static_cast<std::int32_t>(-len); v <= len; ++v) {
      ASSERT_EQ(engine::ScaledTo127(v, len), extended(v, len)) << v << " / " << len;
    }
  }
  std::mt19937_64 random(13);
  for (int i = 0; i < 300000; ++i) {
    const std::int64_t len = 1 + static_cast<std::int64_t>(random() >> (31 + i % 30));
    const std::int64_t bound = std::min<std::int64_t>(len, (std::int64_t{1} << 31) - 1);
    auto v =
        static_cast<std::int32_t>(static_cast<std::int64_t>(random() % (2 * bound + 1)) - bound);
    if (i % 3 == 0) {
      // A half exactly where 254 v = (2k + 1) len can be: len even, v = (2k + 1) len / 254.
      const std::int64_t even = 254 * (1 + static_cast<std::int64_t>(random() % 100000));
      const std::int64_t k = static_cast<std::int64_t>(random() % 127);
      ASSERT_EQ(engine::ScaledTo127(static_cast<std::int32_t>((2 * k + 1) * (even / 254)), even),
                extended(static_cast<std::int32_t>((2 * k + 1) * (even / 254)), even));
    }
    ASSERT_EQ(engine::ScaledTo127(v, len), extended(v, len)) << v << " / " << len;
  }
}

}  // namespace
