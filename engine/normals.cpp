// Normals of an object; see normals.h.
//
// The point sums are gathered in one pass over the faces instead of comparing every point with
// every face corner: each corner adds its face normal to its point. The sums are exact, so the
// order of the additions does not matter and the results are those of a double loop over points
// and faces, at faces + points cost.
#include "engine/normals.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/messages.h"
#include "engine/state.h"
#include "pc/arithmetic.h"
#include "pc/console.h"
#include "pc/extended.h"

namespace engine {

std::vector<PointNormalSum> PointNormalSums;

namespace {

// An unsigned 64-bit number in extended precision, exactly (its significand has 64 bits).
pc::Extended ExtendedOf(std::uint64_t n) {
  using pc::Extended;
  if (n < (std::uint64_t{1} << 63)) return Extended::FromInteger(static_cast<std::int64_t>(n));
  return Extended::FromInteger(static_cast<std::int64_t>(n >> 1)) * Extended::FromInteger(2) +
         Extended::FromInteger(static_cast<std::int64_t>(n & 1));
}

}  // namespace

// Below 2^52 the double root, checked and put right in whole numbers: r is sqrt(n) rounded when
// (2r - 1)^2 < 4n < (2r + 1)^2 (the root of a whole number is never a half). That is also the
// rounding of the extended-precision root there, whose error (below 2^-37) is far inside the
// distance from sqrt(n) to any half (at least 1 / (8 sqrt(n) + 4), above 2^-30). Beyond, the
// extended-precision root itself, which for squares above 2^60 can round onto a half.
std::int64_t RoundedRoot(std::uint64_t n) {
  if (n >= (std::uint64_t{1} << 52)) return Sqrt(ExtendedOf(n)).Nearest();
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)) + 0.5);
  while ((2 * r + 1) * (2 * r + 1) <= 4 * n) ++r;
  while (r > 0 && (2 * r - 1) * (2 * r - 1) >= 4 * n) --r;
  return static_cast<std::int64_t>(r);
}

// In double precision first: with |v| <= len the value lies within 127 and the double's two
// roundings leave an error below 2^-45, the extended precision's below 2^-56, so unless the
// double lies within 2^-30 of a half, both round as the exact quotient does. Near a half, the
// extended-precision computation itself.
std::int32_t ScaledTo127(std::int32_t v, std::int64_t len) {
  assert(std::abs(std::int64_t{v}) <= len && "a component longer than its normal");
  const double value = static_cast<double>(v) / static_cast<double>(len) * 127;
  const double nearest = std::nearbyint(value);
  if (std::fabs(std::fabs(value - nearest) - 0.5) > 0x1p-30) {
    return static_cast<std::int32_t>(nearest);
  }
  using pc::Extended;
  return static_cast<std::int32_t>(
      (Extended::FromInteger(v) / Extended::FromInteger(len) * Extended::FromInteger(127))
          .Nearest());
}

using pc::console::Stream;

namespace {

// round(sqrt(squared)) + 3, never 0: the length every rescaling divides by.
std::int64_t LengthPlus3(std::uint64_t squared) {
  const auto len = RoundedRoot(squared) + 3;
  return len == 0 ? 1 : len;
}

// Component difference of two points as a 16-bit difference, widened.
std::int32_t Difference(std::int16_t p, std::int16_t q) {
  return pc::Wrap16(p - q);
}

// a * b - c * d in 32-bit integers with wrap-around (corner differences reach 65535).
std::int32_t CrossTerm(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  const auto ab = static_cast<std::uint32_t>(static_cast<std::int64_t>(a) * b);
  const auto cd = static_cast<std::uint32_t>(static_cast<std::int64_t>(c) * d);
  return static_cast<std::int32_t>(ab - cd);
}

// Squared length of a cross product. Within the format's limits (components up to about 26750)
// the sum fits a signed 32-bit integer; beyond them a 32-bit sum would wrap to a length far too
// short, and the rescaling by it would leave the integer range, so the sum is exact, unsigned in
// 64 bits (three squares of 32-bit components reach 3 * 2^62, beyond a signed 64-bit sum).
std::uint64_t SquaredLength(std::int32_t x, std::int32_t y, std::int32_t z) {
  const auto sq = [](std::int32_t v) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) * v);
  };
  return sq(x) + sq(y) + sq(z);
}

// Progress numbers overwrite each other in place on a terminal. Elsewhere (a file, a pipe) only
// the last number of each phase is written, once, so a log keeps one clean line per phase.
class Progress {
 public:
  // A progress line at the cursor; a silent one (no memory report) writes nothing.
  explicit Progress(bool shown = true)
      : column_(pc::console::WhereX(Stream::Err)),
        row_(pc::console::WhereY(Stream::Err)),
        terminal_(pc::console::IsTerminal(Stream::Err)),
        shown_(shown) {}

  // A running number: shown in place on a terminal only.
  void Show(long long number) {
    if (!shown_ || !terminal_) return;
    pc::console::GotoXY(Stream::Err, column_, row_);
    Put(number);
  }
  // The phase's last number where a terminal already shows it: written for a log only.
  void Close(long long number) {
    if (shown_ && !terminal_) Put(number);
  }
  // A last number the terminal gets once more in place as well.
  void Final(long long number) {
    Show(number);
    Close(number);
  }
  bool Terminal() const { return terminal_; }

 private:
  static void Put(long long number) {
    pc::console::Write(Stream::Err, std::to_string(number));
    pc::console::Flush(Stream::Err);
  }
  int column_, row_;
  bool terminal_;
  bool shown_;
};

// "" rather than {}: the console hands the pointer to fwrite, which must not get a null one.
void Line(std::string_view text = "") {
  pc::console::WriteLine(Stream::Err, text);
}

std::string Range(std::string_view label, long long high) {
  return Labelled(label, high) + ")";
}

void CheckEngine(const Object3D& object) {
  if (!EngineInstalled) {
    FatalError(
        {"Mega fatal error!!!!!!", "-Engine- was not installed!!! Exiting procedure Calcnormals"});
  }
  if (FaceCapacity < object.FaceHigh) {
    FatalError({"Mega fatal error!!!!!",
                "Not enough -Engine *FACES*- installed to calculate normals!",
                Labelled("Current engine faces : ", FaceCapacity),
                Labelled("Demanded amount      : ", object.FaceHigh)});
  }
  if (PointCapacity < object.PointHigh) {
    FatalError({"Mega fatal error!!!!!",
                "Not enough -Engine *POINTS*- installed to calculate normals!",
                Labelled("Current engine points : ", PointCapacity),
                Labelled("Demanded amount       : ", object.PointHigh)});
  }
}

void FaceNormal(const Object3D& o, std::uint32_t f) {
  const std::uint16_t a = o.VertexA[f], b = o.VertexB[f], c = o.VertexC[f];
  assert(a <= o.PointHigh && b <= o.PointHigh && c <= o.PointHigh);
  const std::int32_t d1x = Difference(o.PointX[a], o.PointX[c]);
  const std::int32_t d1y = Difference(o.PointY[a], o.PointY[c]);
  const std::int32_t d1z = Difference(o.PointZ[a], o.PointZ[c]);
  const std::int32_t d2x = Difference(o.PointX[b], o.PointX[c]);
  const std::int32_t d2y = Difference(o.PointY[b], o.PointY[c]);
  const std::int32_t d2z = Difference(o.PointZ[b], o.PointZ[c]);
  std::int32_t nx = CrossTerm(d1y, d2z, d1z, d2y);
  std::int32_t ny = CrossTerm(d1z, d2x, d1x, d2z);
  std::int32_t nz = CrossTerm(d1x, d2y, d1y, d2x);
  std::int64_t len = LengthPlus3(SquaredLength(nx, ny, nz));
  // The +3 keeps every pass short of 127, so small faces get short normals; a second pass runs
  // only while the rounded length is still 125 or more.
  do {
    nx = ScaledTo127(nx, len);
    ny = ScaledTo127(ny, len);
    nz = ScaledTo127(nz, len);
    len = LengthPlus3(SquaredLength(nx, ny, nz));
  } while (len >= 128);
  FaceA[f] = static_cast<std::uint16_t>(nx);
  FaceB[f] = static_cast<std::uint16_t>(ny);
  FaceC[f] = static_cast<std::uint16_t>(nz);
}

void ScalePoint(Object3D& o, std::uint32_t i) {
  const PointNormalSum& sum = PointNormalSums[i];
  const auto k = static_cast<std::int32_t>(sum.corners == 0 ? 1 : sum.corners);
  const std::int32_t x = sum.x / k;
  const std::int32_t y = sum.y / k;
  const std::int32_t z = sum.z / k;
  const std::int64_t len = LengthPlus3(SquaredLength(x, y, z));
  o.NormalX[i] = static_cast<std::uint8_t>(x * 128 / len + 128);
  o.NormalY[i] = static_cast<std::uint8_t>(y * 128 / len + 128);
  o.NormalZ[i] = static_cast<std::uint8_t>(z * 128 / len + 128);
}

void AddCorners(const Object3D& o) {
  const std::uint16_t pointHigh = o.PointHigh;
  for (std::uint32_t f = 0; f <= o.FaceHigh; ++f) {
    // The face lists hold the normals as 16-bit words; read them as signed.
    const auto nx = static_cast<std::int16_t>(FaceA[f]);
    const auto ny = static_cast<std::int16_t>(FaceB[f]);
    const auto nz = static_cast<std::int16_t>(FaceC[f]);
    for (const std::uint16_t p : {o.VertexA[f], o.VertexB[f], o.VertexC[f]}) {
      if (p > pointHigh) continue;  // matches no point, as in a search over the points
      PointNormalSum& sum = PointNormalSums[p];
      sum.x += nx;
      sum.y += ny;
      sum.z += nz;
      ++sum.corners;
    }
  }
}

// The sums are only needed while Calcnormals runs; a large mesh's would stay behind otherwise.
void ReleaseSums() {
  std::vector<PointNormalSum>().swap(PointNormalSums);
}

void FaceNormals(const Object3D& o, Progress& progress) {
  for (std::uint32_t f = 0; f <= o.FaceHigh; ++f) {
    progress.Show(f);
    FaceNormal(o, f);
  }
  progress.Close(o.FaceHigh);
}

void ScalePoints(Object3D& o, Progress& progress) {
  for (std::uint32_t i = 0; i <= o.PointHigh; ++i) {
    progress.Show(i);
    ScalePoint(o, i);
  }
  progress.Close(o.PointHigh);
}

}  // namespace

void ComputeFaceNormals(const Object3D& object) {
  Progress silent(false);
  FaceNormals(object, silent);
}

void SumPointNormals(const Object3D& object) {
  PointNormalSums.assign(std::size_t{object.PointHigh} + 1, PointNormalSum{0, 0, 0, 0});
  AddCorners(object);
}

void ScalePointNormals(Object3D& object) {
  Progress silent(false);
  ScalePoints(object, silent);
}

void Calcnormals(Object3D& object) {
  CheckEngine(object);
  const bool report = MemoryReport;
  const std::uint16_t faceHigh = object.FaceHigh;
  const std::uint16_t pointHigh = object.PointHigh;

  if (!report) {
    ComputeFaceNormals(object);
    SumPointNormals(object);
    ScalePointNormals(object);
    ReleaseSums();
    return;
  }

  Line();
  Line("Calculating object normals");
  Line(Labelled("Faces: ", faceHigh) + Labelled("     Points: ", pointHigh));
  Line();
  Line(Range("Calc face norms (0..", faceHigh));
  {
    Progress progress;
    FaceNormals(object, progress);
  }
  Line();
  Line(Range("Face norms -> Pnt norms (0..", pointHigh) + "  zzzZZ");
  {
    // One pass over the faces does the whole phase, so there is no running number to show:
    // only the final one.
    Progress progress;
    SumPointNormals(object);
    progress.Final(pointHigh);
  }
  Line();
  Line(Range("Pnt norms length (0..", pointHigh));
  Progress progress;
  ScalePoints(object, progress);
  ReleaseSums();
  // A terminal keeps the cursor after the last number; a log gets it as a line of its own.
  if (!progress.Terminal()) Line();
}

}  // namespace engine
