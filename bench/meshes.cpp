// Generated meshes and their scene; see meshes.h.
#include "bench/meshes.h"

#include <cmath>
#include <numbers>

#include "bench/pictures.h"
#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/video.h"
#include "engine/normals.h"
#include "engine/objects.h"
#include "engine/shaping.h"
#include "engine/state.h"
#include "pc/timer.h"
#include "programs/torus/torus.h"

namespace bench {

namespace {
// Builds a torus mesh by formula and puts it in the torus program's scene, so frames can be drawn
// at any mesh size. The constructor prepares light map, texture, shade table and normals once.
// Enter then points the engine's globals at this scene, and must run before Frame whenever
// something else has changed them. The factor 8 in the radii, the distance and Enter's depth limit
// has to change in all of them together.
constexpr int kRingRadius = 8 * 40, kTubeRadius = 8 * 19;
constexpr std::int16_t kDistance = 8 * -200;
}  // namespace

engine::Object3D MakeTorusObject(int ring, int tube) {
  engine::Object3D o;
  const int points = ring * tube;
  o.PointHigh = static_cast<std::uint16_t>(points == 0 ? 0 : points - 1);
  o.FaceHigh = static_cast<std::uint16_t>(points == 0 ? 0 : 2 * points - 1);
  engine::TakeObjectArrays(o);
  const auto index = [ring, tube](int i, int j) {
    // Both indices wrap, so the last quads join the first: with ring 8 and tube 4, index(8, 3) is
    // point 3.
    return static_cast<std::uint16_t>((i % ring) * tube + j % tube);
  };
  for (int i = 0; i < ring; ++i) {
    const double u = 2 * std::numbers::pi * i / ring;
    for (int j = 0; j < tube; ++j) {
      const double v = 2 * std::numbers::pi * j / tube;
      const double r = kRingRadius + kTubeRadius * std::cos(v);
      const std::uint16_t p = index(i, j);
      o.PointX[p] = static_cast<std::int16_t>(std::lround(r * std::cos(u)));
      o.PointY[p] = static_cast<std::int16_t>(std::lround(r * std::sin(u)));
      o.PointZ[p] = static_cast<std::int16_t>(std::lround(kTubeRadius * std::sin(v)));
    }
  }
  // As the asset pack's torus: a - c along the ring, b - c along the tube.
  std::uint32_t f = 0;
  for (int i = 0; i < ring; ++i) {
    for (int j = 0; j < tube; ++j, f += 2) {
      const std::uint16_t p00 = index(i, j), p10 = index(i + 1, j);
      const std::uint16_t p01 = index(i, j + 1), p11 = index(i + 1, j + 1);
      o.VertexA[f] = p10, o.VertexB[f] = p01, o.VertexC[f] = p00;
      // Seen from p11 both edges run backwards, and two reversals leave the cross product's
      // direction as in the first face.
      o.VertexA[f + 1] = p01, o.VertexB[f + 1] = p10, o.VertexC[f + 1] = p11;
    }
  }
  return o;
}

struct MeshScene::State {
  torus::Scene scene;
  OwnPictures pictures;
  display::Picture levels, colours;
};

MeshScene::MeshScene(int ring, int tube) : state_(std::make_unique<State>()) {
  torus::Scene& s = state_->scene;
  s.shadeTable = state_->pictures.AddBytes(shadetable::kShadeTableBytes);
  display::GetBigBlock(s.lightMap);
  display::GetBigBlock(s.texture);
  engine::MakeLightMap(s.lightMap, 0, 0, engine::LightShape::Linear);
  display::LoadPcx("leaves.pcx", s.texture.base.data(), display::kPictureBacking, 0,
                   display::PcxHeader::IntoDestination);
  // Must follow LoadPcx, which leaves the texture's colours in PcxPalette.
  shadetable::BuildShadeTable(display::PcxPalette, s.shadeTable);
  s.torus = MakeTorusObject(ring, tube);
  engine::Calcnormals(s.torus);
  state_->levels = state_->pictures.Add();
  state_->colours = state_->pictures.Add();
}

MeshScene::~MeshScene() = default;

int MeshScene::Faces() const {
  // FaceHigh is the last index, so the empty mesh still counts 1.
  return state_->scene.torus.FaceHigh + 1;
}

void MeshScene::Enter() {
  display::Buffer1 = state_->levels;
  display::Buffer2 = state_->colours;
  engine::DrawNegativeFaces = true;
  engine::DepthLimitHigh = 480 * 8;
}

void MeshScene::Frame(int f) {
  // The pose follows from f alone: frame 5 is set at tick 160, however long drawing takes.
  pc::timer::SetTickCount(32 * static_cast<std::uint32_t>(f));
  torus::DrawFrame(state_->scene, kDistance);
}

}  // namespace bench
