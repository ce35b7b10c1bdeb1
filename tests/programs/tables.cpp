// tables: prints a digest of every table and value the programs compute in floating point, over
// the whole domain of each (or, for the matrices and the waves, a wide spread of it), one line
// per table. Built natively, for the browser and for other processors: two builds compute the
// same values exactly when their outputs are the same (the browser test and the cross builds'
// test run both). Every value is hashed least significant byte first, so the digest is the same
// on a big-endian machine when the values are.
#include <array>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "display/support.h"
#include "engine/rotation.h"
#include "engine/shaping.h"
#include "pc/timer.h"
#include "programs/rotolight/rotolight.h"
#include "programs/tunnel/tunnel.h"
#include "tests/support/test_mesh.h"

namespace {

// FNV-1a, 64 bits, over the bytes it is given: bytes as they are, numbers little-endian.
class Digest {
 public:
  void Add(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(bytes[i]);
  }
  void Add(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) Byte(static_cast<std::uint8_t>(text[i]));
  }
  template <class T>
  requires std::integral<T> || std::floating_point<T>
  void Add(T value) {
    using Bits = std::conditional_t<
        sizeof(T) == 1, std::uint8_t,
        std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    static_assert(sizeof(T) == sizeof(Bits));
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);  // (the browser's library has no std::bit_cast)
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      Byte(static_cast<std::uint8_t>(bits & 0xFF));
      bits = static_cast<Bits>(bits >> 8);
    }
  }
  template <class T, std::size_t N>
  void Add(const std::array<T, N>& values) {
    for (const T& v : values) Add(v);
  }
  void Add(const engine::RotationMatrix& matrix) { Add(matrix.m); }
  void Print(const char* name) const {
    std::printf("%-14s %016llx\n", name, static_cast<unsigned long long>(hash_));
  }

 private:
  void Byte(std::uint8_t byte) { hash_ = (hash_ ^ byte) * 0x100000001B3ull; }

  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

void SineTable() {
  display::BuildSineTable();
  Digest d;
  d.Add(display::SineTable);
  d.Print("sine-table");
}

// Takes every x step but every eighth y step, 2048 * 256 = 524288 matrices, with z derived from
// both: x = 1, y = 8 gives 7 + 104 = 111. The shift by 5 spreads 0..2047 over the 16-bit range, up
// to 65504.
void RotationMatrices() {
  Digest d;
  for (int x = 0; x < 2048; ++x) {
    for (int y = 0; y < 2048; y += 8) {
      const int z = (x * 7 + y * 13) % 2048;
      d.Add(engine::BuildRotationMatrix(static_cast<std::uint16_t>(x << 5),
                                        static_cast<std::uint16_t>(y << 5),
                                        static_cast<std::uint16_t>(z << 5)));
    }
  }
  d.Print("rotation");
}

void LightMaps() {
  std::vector<std::uint8_t> map(65536);
  display::BigBlock block;
  block.base = display::PictureBytes(map.data(), map.size());
  Digest d;
  for (const auto shape : {engine::LightShape::Linear, engine::LightShape::SineArch,
                           engine::LightShape::Steps, engine::LightShape::WideSteps}) {
    // All shapes share one buffer that is not cleared in between, so a byte that one call left
    // unwritten would keep its earlier value in the digest.
    engine::MakeLightMap(block, 0, 0, shape);
    d.Add(map.data(), map.size());
  }
  d.Print("light-maps");
}

void Deform() {
  std::vector<testing_support::MeshPoint> points(65536);
  for (int i = 0; i < 65536; ++i) {
    const auto v = static_cast<std::int16_t>(i - 32768);
    points[i] = {v, v, v};
  }
  testing_support::TestMesh mesh(points, {{0, 1, 2}});
  engine::DeformObject(mesh.object, 100, 80, 100, 20, 10, 30);
  engine::DeformObject(mesh.object, -77, 1000, 3, 64, -9, 201);
  Digest d;
  for (const auto* coordinates :
       {mesh.object.PointX.data(), mesh.object.PointY.data(), mesh.object.PointZ.data()}) {
    for (int i = 0; i < 65536; ++i) d.Add(coordinates[i]);
  }
  d.Print("deform");
}

void TunnelMaps() {
  std::vector<std::uint8_t> angle(65536), depth(65536), radius(65536);
  tunnel::MakeAngleMap(160, 100, display::PictureBytes(angle.data(), angle.size()), 1);
  tunnel::MakeDepthMap(160, 100, display::PictureBytes(depth.data(), depth.size()), 6000);
  tunnel::MakeRadiusMap(160, 100, display::PictureBytes(radius.data(), radius.size()));
  Digest d;
  d.Add(angle.data(), angle.size());
  d.Add(depth.data(), depth.size());
  d.Add(radius.data(), radius.size());
  d.Print("tunnel-maps");
}

void TunnelEdges() {
  Digest d;
  for (const std::uint16_t phase : {0, 128, 256}) {
    for (int swing = -40; swing <= 40; ++swing) {
      for (int twist = 0; twist < 256; ++twist) {
        // The inputs are globals, so all three must be set before the table is rebuilt: 3 phases *
        // 81 swings * 256 twists = 62208 tables.
        tunnel::Phase = phase;
        tunnel::Swing = static_cast<std::int16_t>(swing);
        tunnel::Twist = static_cast<std::uint8_t>(twist);
        tunnel::BuildEdgeTable();
        d.Add(tunnel::EdgeTable(), 256);
      }
    }
  }
  d.Print("tunnel-edges");
}

void TunnelWaves() {
  pc::timer::UseVirtualClock(1);
  Digest d;
  for (const std::int64_t start :
       {std::int64_t{0}, std::int64_t{10'000'000}, std::int64_t{2'147'483'647} - 4096,
        std::int64_t{-2'147'483'648}}) {
    for (std::int64_t t = start; t < start + 4096; ++t) {
      pc::timer::SetTickCount(static_cast<std::uint32_t>(t));
      tunnel::UpdateWaves();
      d.Add(tunnel::WaveTable);
      d.Add(tunnel::Twist);
      d.Add(tunnel::Scroll);
      d.Add(tunnel::Phase);
      d.Add(tunnel::Swing);
    }
  }
  d.Print("tunnel-waves");
}

void Rotolight() {
  rotolight::BuildTables();
  Digest d;
  d.Add(rotolight::RotSine);
  d.Add(rotolight::ZoomTable);
  d.Add(rotolight::WarpTable);
  d.Print("rotolight");
  Digest report;
  // Ticks start at 1 while frames start at 0, so no report is requested for an interval of zero
  // ticks.
  for (std::uint32_t ticks = 1; ticks <= 400; ++ticks) {
    for (std::uint32_t frames = 0; frames <= 400; ++frames) {
      const std::string line = rotolight::FrameRateReport(frames, ticks);
      report.Add(line.data(), line.size());
    }
  }
  report.Print("rotolight-rate");
}

}  // namespace

int main(int, char**) {
  SineTable();
  RotationMatrices();
  LightMaps();
  Deform();
  TunnelMaps();
  TunnelEdges();
  TunnelWaves();
  Rotolight();
  return 0;
}
