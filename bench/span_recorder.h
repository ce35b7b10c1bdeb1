// The spans of a frame's faces, as the engine's triangle walk hands them to its span writers:
// the input of the span kernel, so that it writes exactly the pixels a drawing pass writes.
#pragma once

#include <vector>

#include "bench/kernels.h"

namespace bench {

// Every span DrawFrame would fill for the faces of the current frame, in drawing order, from
// the frame lists and the points' (u, v) as they stand. Filled faces only.
std::vector<kernels::Span> RecordSpans();

}  // namespace bench
