// The engine's triangle walk and its three span writers against the plain reference walk of
// tests/support, on thousands of random triangles each: large ones clipped on every side, small
// ones, flat tops and bottoms, u and v beyond a byte, and texture faces whose source is their own
// target, where reading a pixel the same span has just written shows how the writer groups its
// stores.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "engine/raster.h"
#include "engine/texture.h"
#include "tests/support/pictures.h"
#include "tests/support/reference_walk.h"

namespace {

using namespace engine;
using namespace testing_support;

using Bytes = std::vector<std::uint8_t>;

constexpr int kTriangles = 3000;

// mt19937's sequence is fixed by the standard; the distributions are not, so they are written
// out here and every run of every library draws the same triangles.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  int Between(int low, int high) {  // low .. high - 1
    return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low));
  }
  Bytes RandomBytes(std::size_t n) {
    Bytes bytes(n);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(engine_() >> 24);
    return bytes;
  }

 private:
  std::mt19937 engine_;
};

// Corners in one of four shapes; u and v mostly a byte, now and then anything up to +-600.
void RandomCorners(Draw& draw, ReferenceCorner (&corners)[3]) {
  const int shape = draw.Between(0, 4);
  const int cx = draw.Between(-40, 360), cy = draw.Between(-30, 230);
  for (ReferenceCorner& c : corners) {
    if (shape == 0) {  // anywhere, often clipped
      c.x = draw.Between(-150, 470);
      c.y = draw.Between(-100, 300);
    } else {  // small, around one point
      c.x = cx + draw.Between(-24, 25);
      c.y = cy + draw.Between(-24, 25);
    }
    const bool wide = draw.Between(0, 8) == 0;
    c.u = wide ? draw.Between(-600, 601) : draw.Between(0, 256);
    c.v = wide ? draw.Between(-600, 601) : draw.Between(0, 256);
  }
  if (shape == 2) corners[draw.Between(0, 3)].y = corners[draw.Between(0, 3)].y;  // flat side
  if (shape == 3) corners[2].y = corners[1].y = corners[0].y;                     // one row
}

void LoadTriangleInput(const ReferenceCorner (&corners)[3], display::Picture target,
                       display::Picture source) {
  TriangleVertex* vertices[] = {&TriangleInput.vertex1, &TriangleInput.vertex2,
                                &TriangleInput.vertex3};
  for (int i = 0; i < 3; ++i) {
    const ReferenceCorner& c = corners[i];
    *vertices[i] = {static_cast<std::int16_t>(c.u), static_cast<std::int16_t>(c.v),
                    static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y)};
  }
  TriangleInput.target = target;
  TriangleInput.source = source;
}

struct WriterCase {
  const char* name;
  ReferenceWriter writer;
  void (*fill)();
  bool sourceIsTarget;
  std::uint32_t seed;
};

constexpr WriterCase kWriters[] = {
    {"Gouraud", ReferenceWriter::Gouraud, FillGouraudTriangle, false, 1},
    {"textured", ReferenceWriter::Textured, FillTexturedTriangle, false, 2},
    {"textured, source is the target", ReferenceWriter::Textured, FillTexturedTriangle, true, 3},
    {"displaced", ReferenceWriter::Displaced, FillDisplacedTriangle, false, 4},
    {"displaced, source is the target", ReferenceWriter::Displaced, FillDisplacedTriangle, true, 5},
};

void PrintTo(const WriterCase& w, std::ostream* out) {
  *out << w.name;
}

class WalkAgainstReference : public testing::TestWithParam<WriterCase> {
 protected:
  void TearDown() override {
    OffsetMapU = display::Picture();
    OffsetMapV = display::Picture();
  }
};

TEST_P(WalkAgainstReference, EveryPixelOfRandomTriangles) {
  const WriterCase& w = GetParam();
  Draw draw(w.seed);
  Bytes mapU = draw.RandomBytes(65536), mapV = draw.RandomBytes(65536);
  OffsetMapU = PictureOf(mapU);
  OffsetMapV = PictureOf(mapV);
  const Bytes texture = draw.RandomBytes(65536), background = draw.RandomBytes(65536);
  int differing = 0, drawn = 0;
  for (int n = 0; n < kTriangles; ++n) {
    ReferenceCorner corners[3];
    RandomCorners(draw, corners);
    Bytes engineTarget = background, referenceTarget = background;
    Bytes engineSource = texture, referenceSource = texture;
    const display::Picture engineFrom = PictureOf(w.sourceIsTarget ? engineTarget : engineSource);
    std::uint8_t* referenceFrom =
        w.sourceIsTarget ? referenceTarget.data() : referenceSource.data();

    LoadTriangleInput(corners, PictureOf(engineTarget), engineFrom);
    w.fill();
    ReferenceFill(w.writer, {{corners[0], corners[1], corners[2]},
                             referenceTarget.data(),
                             referenceFrom,
                             mapU.data(),
                             mapV.data()});
    drawn += engineTarget != background;
    if (engineTarget == referenceTarget) continue;
    if (++differing > 3) continue;  // a few triangles in full, then only the count
    int offset = 0;
    while (engineTarget[offset] == referenceTarget[offset]) ++offset;
    ADD_FAILURE() << w.name << " triangle " << n << ": (" << corners[0].x << "," << corners[0].y
                  << " u" << corners[0].u << " v" << corners[0].v << ") (" << corners[1].x << ","
                  << corners[1].y << " u" << corners[1].u << " v" << corners[1].v << ") ("
                  << corners[2].x << "," << corners[2].y << " u" << corners[2].u << " v"
                  << corners[2].v << "): first at column " << offset % 320 << ", row "
                  << offset / 320 << ": " << int{engineTarget[offset]} << " instead of "
                  << int{referenceTarget[offset]};
  }
  EXPECT_EQ(differing, 0) << "of " << kTriangles << " triangles";
  EXPECT_GT(drawn, kTriangles / 2);  // most of them put pixels on the picture
}

INSTANTIATE_TEST_SUITE_P(EachWriter, WalkAgainstReference, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<WriterCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

}  // namespace
