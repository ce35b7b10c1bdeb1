// A first look at files whose readers take memory by the counts in their headers (PLY, OFF and
// binary glTF): a header that announces more elements than the file can hold, or a chunk longer
// than the file (damaged, cut short, or made to exhaust memory), is refused with its figures
// before any reader sees it. A PLY file's body is walked too (its lists by their counts, or its
// lines when it is text): the PLY reader crashes on a file cut short, and looks for ever for the
// end of a header that has none. A text OFF file's faces are held against its points: the OFF
// reader takes a corner past them for the last point. The faces of PLY, OFF and OBJ files are
// held to the corners that can be split into triangles in a moment: the readers take the square
// of a face's corners to split it.
#pragma once

#include <optional>
#include <string>

namespace meshimport {

// The reason when the file is a PLY or OFF file whose header announces more than the bytes after
// it can hold, a PLY file without the end of its header or that ends before its last element, an
// OFF file with a face past its points, a binary glTF file with a chunk longer than the bytes
// after it, or a PLY, OFF or OBJ file with a face of more than 10000 corners; nothing for any
// other file, or a header too odd to judge (the reader will).
std::optional<std::string> CheckAnnouncedCounts(const std::string& bytes);

}  // namespace meshimport
