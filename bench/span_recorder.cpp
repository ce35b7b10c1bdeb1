// Recording the spans of a frame; see span_recorder.h.
#include "bench/span_recorder.h"

#include "engine/raster_walk.h"
#include "engine/state.h"

namespace bench {
namespace {

// Runs the engine's triangle walk with a span writer that stores each span in a vector instead of
// drawing it. RecordSpans loads the faces into engine::TriangleInput one after another, and the
// walk calls back into RecordingSpan::Write, which reaches the vector through this pointer.
std::vector<kernels::Span>* recorded = nullptr;

struct RecordingSpan {
  static void Write(const engine::TriangleParameters&, int row, int column, int count,
                    engine::Fixed24 u, engine::Fixed24 v, engine::Fixed24 gu, engine::Fixed24 gv) {
    recorded->push_back({static_cast<std::uint32_t>(row * kernels::kWidth + column),
                         static_cast<std::uint32_t>(count), u, v, gu, gv});
  }
};

engine::TriangleVertex Corner(std::uint16_t slot) {
  return {engine::PointU[slot], engine::PointV[slot], engine::PointScreenX[slot],
          engine::PointScreenY[slot]};
}

}  // namespace

std::vector<kernels::Span> RecordSpans() {
  std::vector<kernels::Span> spans;
  // Write is static and gets no vector passed to it, so the pointer must be set before the first
  // walk.
  recorded = &spans;
  for (std::uint32_t p = 0; p < engine::FrameFaces; ++p) {
    const std::uint16_t f = engine::FaceOrder[p];
    engine::TriangleInput.vertex1 = Corner(engine::FaceA[f]);
    engine::TriangleInput.vertex2 = Corner(engine::FaceB[f]);
    engine::TriangleInput.vertex3 = Corner(engine::FaceC[f]);
    engine::WalkTriangle<RecordingSpan>();
  }
  recorded = nullptr;
  return spans;
}

}  // namespace bench
