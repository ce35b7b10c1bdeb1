// Pictures the harness owns (heap blocks backed like the programs' own), and the comparison the
// checks report with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/picture.h"
#include "pc/heap.h"

namespace bench {

class OwnPictures {
 public:
  // A 64000-byte picture backed by 65536 zero bytes.
  display::Picture Add();
  // A block of `bytes` bytes (a shade table, the lens image).
  std::uint8_t* AddBytes(std::size_t bytes);

 private:
  std::vector<pc::heap::Block> blocks_;
};

// "what: offset o is P in the program's picture, K in the kernels'" for the first offset in
// from..63999 where they differ.
std::optional<std::string> FirstDifference(const std::string& what, display::Picture program,
                                           display::Picture kernels, int from = 0);

}  // namespace bench
