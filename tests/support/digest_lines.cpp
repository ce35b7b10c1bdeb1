// Reading a frame digest back; see digest_lines.h.
#include "tests/support/digest_lines.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// Loads the whole file, then cuts it at newlines and parses three whitespace-separated fields from
// each piece; a file that cannot be opened yields an empty list, not an exception.
std::vector<DigestLine> ReadDigestLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<DigestLine> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line.starts_with("#")) continue;
    std::istringstream fields(line);
    DigestLine d;
    // A blank line throws here as well, while anything after the third field is ignored.
    if (!(fields >> d.frame >> d.ticks >> d.sha256) || d.sha256.size() != 64)
      throw std::runtime_error("not a frame digest line: " + line);
    lines.push_back(d);
  }
  return lines;
}

}  // namespace testing_support
