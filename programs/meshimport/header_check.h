// A first look at files whose readers take memory by the counts in their headers (PLY and OFF):
// a header that announces more elements than the file can hold (damaged, cut short, or made to
// exhaust memory) is refused with its figures before any reader sees it. A PLY file's body is
// walked too (its lists by their counts, or its lines when it is text): the PLY reader crashes
// on a file cut short. A text OFF file's faces are held against its points: the OFF reader
// takes a corner past them for the last point.
#pragma once

#include <optional>
#include <string>

namespace meshimport {

// The reason when the file is a PLY or OFF file whose header announces more than the bytes after
// it can hold, a PLY file that ends before its last element, or an OFF file with a face past its
// points; nothing for any other file, or a header too odd to judge (the reader will).
std::optional<std::string> CheckAnnouncedCounts(const std::string& bytes);

}  // namespace meshimport
