// Pictures of the harness; see pictures.h.
#include "bench/pictures.h"

namespace bench {

// Hands out heap memory as pictures or raw bytes while keeping each block in a list, and finds the
// first byte at which two pictures differ.
display::Picture OwnPictures::Add() {
  blocks_.push_back(pc::heap::Take(display::kPictureBytes, display::kPictureBacking));
  return display::PictureOf(blocks_.back());
}

std::uint8_t* OwnPictures::AddBytes(std::size_t bytes) {
  blocks_.push_back(pc::heap::Take(bytes));
  return blocks_.back().data();
}

std::optional<std::string> FirstDifference(const std::string& what, display::Picture program,
                                           display::Picture kernels, int from) {
  // Stops at the picture's 64000 bytes, so differences in the rest of the backing go unreported.
  for (int o = from; o < display::kPictureBytes; ++o) {
    const auto offset = static_cast<std::uint16_t>(o);
    if (program[offset] != kernels[offset]) {
      return what + ": offset " + std::to_string(o) + " is " + std::to_string(program[offset]) +
             " in the program's picture, " + std::to_string(kernels[offset]) + " in the kernels'";
    }
  }
  return std::nullopt;
}

}  // namespace bench
