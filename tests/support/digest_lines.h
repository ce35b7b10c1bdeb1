// The lines of a --frame-digest file, as the tests read them back: the frame's number, the tick
// counter it was drawn with, and its digest. Comment lines ("#") are passed over, and so is a
// last line still being written (one without its newline).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct DigestLine {
  unsigned long frame = 0;
  std::uint32_t ticks = 0;
  std::string sha256;
};

std::vector<DigestLine> ReadDigestLines(const std::string& path);

}  // namespace testing_support
