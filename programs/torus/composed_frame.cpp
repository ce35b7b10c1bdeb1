// The torus frame in one walk; see composed_frame.h.
#include "programs/torus/composed_frame.h"

#include <array>
#include <cstring>

#include "display/video.h"
#include "engine/frame.h"
#include "engine/raster_walk.h"
#include "engine/state.h"

namespace torus {

namespace {

// The light pass's (u, v) of every point, kept before SetObjectMap replaces them.
std::array<std::uint8_t, 65536> lightU, lightV;

std::uint32_t Texel(const std::uint8_t* picture, engine::Fixed24 u, engine::Fixed24 v) {
  return picture[(v >> 24) << 8 | u >> 24];
}

}  // namespace

bool CanDrawComposed() {
  using engine::ObjectKind;
  const ObjectKind kind = engine::ObjectTable[1].Kind;
  return engine::FrameObjects == 1 &&
         (kind == ObjectKind::ViewerMapped || kind == ObjectKind::ObjectMapped) &&
         engine::DrawMode == engine::FillMode::Textured && !engine::DisplaceFaces;
}

void DrawComposed(const engine::Object3D& object, display::Picture texture,
                  display::Picture colours, const std::uint8_t* shade, std::uint8_t background,
                  display::Picture screen) {
  using engine::Fixed24;
  const std::uint32_t points = engine::FramePoints;
  std::memcpy(lightU.data(), engine::PointU.data(), points);
  std::memcpy(lightV.data(), engine::PointV.data(), points);
  const std::uint8_t* const light = engine::ObjectTable[1].Source.data();
  engine::SetObjectMap(object, 1);
  engine::ObjectTable[1].Source = texture;
  engine::ObjectTable[1].Target = colours;

  // An empty level buffer (0) and colour buffer (background) compose to shade[background].
  display::FillBuffer(screen, shade[background]);

  std::uint8_t* const out = screen.data();
  const std::uint8_t* const colour = texture.data();
  // Values 0, 1: the light map's column and row; 2, 3: the texture's.
  auto spans = [out, light, colour, shade](int row, int column, int count,
                                           const engine::SpanValues<4>& start,
                                           const engine::SpanValues<4>& gradient) {
    // Everything the loop reads held in locals: a byte written through `pixel` could be any
    // object's to the compiler, which would load the captures and the gradient again for every
    // pixel (and, in the sanitizer builds, check every such load).
    std::uint8_t* const pixel = out + row * display::kScreenWidth + column;
    const std::uint8_t* const lightMap = light;
    const std::uint8_t* const texels = colour;
    const std::uint8_t* const table = shade;
    const Fixed24 dlu = gradient[0], dlv = gradient[1], dcu = gradient[2], dcv = gradient[3];
    Fixed24 lu = start[0], lv = start[1], cu = start[2], cv = start[3];
    for (int i = 0; i < count; ++i) {
      // A level of 64 or more reads the brightest row, as the composition of the buffers does.
      const std::uint32_t lit = Texel(lightMap, lu, lv);
      const std::uint32_t level = lit < 63 ? lit : 63;
      pixel[i] = table[level << 8 | Texel(texels, cu, cv)];
      lu += dlu, lv += dlv, cu += dcu, cv += dcv;
    }
  };
  const std::int16_t* const screenX = engine::PointScreenX.data();
  const std::int16_t* const screenY = engine::PointScreenY.data();
  const std::uint8_t* const textureU = engine::PointU.data();
  const std::uint8_t* const textureV = engine::PointV.data();
  const auto corner = [=](std::uint16_t slot) {
    return engine::WalkCorner<4>{
        screenX[slot], screenY[slot], {lightU[slot], lightV[slot], textureU[slot], textureV[slot]}};
  };
  const std::uint16_t* const order = engine::FaceOrder.data();
  const std::uint16_t* const cornerA = engine::FaceA.data();
  const std::uint16_t* const cornerB = engine::FaceB.data();
  const std::uint16_t* const cornerC = engine::FaceC.data();
  for (std::uint32_t p = 0; p < engine::FrameFaces; ++p) {
    const std::uint16_t f = order[p];
    engine::Walk<4>(corner(cornerA[f]), corner(cornerB[f]), corner(cornerC[f]), spans);
  }
}

}  // namespace torus
