// LoadPcx on any file, in every header placement and destination the programs use: each input is
// loaded six times, into the blocks the programs load their pictures into, and the six results
// must agree with each other and with the file.
//
// Promised: a file shorter than header, marker and palette stops with run-time error 100 and
// anything longer loads; the palette is the file's last 768 bytes in 6 bits; the DAC is touched
// only by the black-out; nothing is written past the destination's size (a 64000-byte picture's
// backing beyond it stays 0); the header placement changes only the header's own bytes; a smaller
// destination holds a prefix of what a larger one holds; the loader gives back what it takes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pcx.h"
#include "display/picture.h"
#include "display/support.h"
#include "display/video.h"
#include "fuzz/harness.h"
#include "pc/dac.h"
#include "programs/lens/lens.h"

namespace {

using display::PcxHeader;

constexpr const char* kReader = "LoadPcx";
constexpr std::size_t kShortestFile = 128 + 1 + 768;

enum class Block { Buffer, Big, Small };  // AllocBuffer, GetBigBlock, GetSmallBlock

struct Placement {
  const char* loads;  // which programs load which pictures this way
  Block block;
  std::size_t size;  // the destination size they pass
  std::uint8_t blackout;
  PcxHeader header;
};

constexpr Placement kPlacements[] = {
    {"stonetorus stein.pcx, tunnel x_stein.pcx", Block::Big, display::kPictureBacking, 0,
     PcxHeader::Discard},
    {"rotolight 32phong.pcx and stein.pcx", Block::Big, display::kPictureBacking, 1,
     PcxHeader::Discard},
    {"rotolight grit.pcx", Block::Buffer, display::kPictureBytes, 1, PcxHeader::Discard},
    {"lens anyh.pcx", Block::Buffer, display::kPictureBytes, 0, PcxHeader::IntoDestination},
    {"lens lens1_.pcx", Block::Small, lens::kLensBytes, 0, PcxHeader::IntoDestination},
    {"leaftorus leaves.pcx", Block::Big, display::kPictureBacking, 0, PcxHeader::IntoDestination},
};
enum PlacementIndex { kStone, kStoneBlackout, kGrit, kAnyh, kLensImage, kLeaves };

// Colours no picture would give the DAC, to see whether a load touched it.
pc::dac::Registers Marked() {
  pc::dac::Registers colours{};
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>((i >> 2) & 63),
                  static_cast<std::uint8_t>(63 - (i & 63))};
  }
  return colours;
}

bool SameColours(const pc::dac::Registers& a, const pc::dac::Registers& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
    return x.red == y.red && x.green == y.green && x.blue == y.blue;
  });
}

// Loads the file as `p` says and returns every addressable byte of the destination block.
std::vector<std::uint8_t> Load(const Placement& p, fuzz::Input input) {
  const std::string where = std::string(kReader) + " as " + p.loads;
  std::vector<std::uint8_t> picture;
  const auto stop = fuzz::RunToEnd([&] {
    display::BigBlock big;
    display::SmallBlock small;
    std::uint8_t* destination = nullptr;
    std::size_t addressable = display::kPictureBacking;
    switch (p.block) {
      case Block::Buffer:
        display::AllocBuffer(3);
        destination = display::Buffer3.data();
        break;
      case Block::Big:
        display::GetBigBlock(big);
        destination = big.base.data();
        break;
      case Block::Small:
        display::GetSmallBlock(small);
        destination = small.base;
        addressable = display::kSmallBlockBytes;
        break;
    }
    const pc::dac::Registers before = Marked();
    pc::dac::LoadAll(before);

    display::LoadPcx("picture.pcx", destination, p.size, p.blackout, p.header);

    const auto& after = pc::dac::Current();
    if (p.blackout == 1) {
      fuzz::Require(std::all_of(after.begin(), after.end(),
                                [](const auto& c) { return c.red + c.green + c.blue == 0; }),
                    where, "the black-out left a colour that is not black");
    } else {
      fuzz::Require(SameColours(before, after), where, "the DAC changed without a black-out");
    }
    fuzz::Require(input.size() >= kShortestFile, where,
                  "a file too short for header and palette was loaded");
    const std::uint8_t* tail = input.data() + input.size() - 768;
    const auto [ours, theirs] =
        std::mismatch(display::PcxPalette.begin(), display::PcxPalette.end(), tail,
                      [](std::uint8_t loaded, std::uint8_t file) { return loaded == file >> 2; });
    if (ours != display::PcxPalette.end()) {
      fuzz::Broken(where, "palette entry " + std::to_string(ours - display::PcxPalette.begin()) +
                              " is not the file's, in 6 bits");
    }
    picture.assign(destination, destination + addressable);
    fuzz::Require(
        std::all_of(picture.begin() + static_cast<std::ptrdiff_t>(std::min(p.size, addressable)),
                    picture.end(), [](std::uint8_t b) { return b == 0; }),
        where, "a byte past the destination's size was written");

    switch (p.block) {
      case Block::Buffer:
        display::FreeBuffer(3);
        break;
      case Block::Big:
        display::FreeBigBlock(big);
        break;
      case Block::Small:
        display::FreeSmallBlock(small);
        break;
    }
    fuzz::RequireHeapEmpty(where);
  });
  fuzz::RequireStop(stop, {100}, where);
  fuzz::Require(stop.has_value() == (input.size() < kShortestFile), where,
                stop ? "a file long enough for header and palette was refused"
                     : "a file too short for header and palette was loaded");
  return picture;
}

bool SamePrefix(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                std::size_t n) {
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  const fuzz::Input input(data, size);
  fuzz::WriteInput("picture.pcx", input);

  std::array<std::vector<std::uint8_t>, std::size(kPlacements)> pictures;
  for (std::size_t k = 0; k < std::size(kPlacements); ++k) {
    pictures[k] = Load(kPlacements[k], input);
  }
  if (size < kShortestFile) return 0;

  const auto& stone = pictures[kStone];
  fuzz::Require(stone == pictures[kStoneBlackout], kReader, "the black-out changed the picture");
  fuzz::Require(SamePrefix(stone, pictures[kGrit], display::kPictureBytes), kReader,
                "a 64000-byte destination holds other bytes than a 65536-byte one");
  fuzz::Require(SamePrefix(pictures[kLeaves], pictures[kAnyh], display::kPictureBytes) &&
                    SamePrefix(pictures[kLeaves], pictures[kLensImage], lens::kLensBytes),
                kReader, "a smaller destination holds other bytes than a larger one");
  // Read into the destination, the header stays only where the picture's bytes did not reach.
  const auto& leaves = pictures[kLeaves];
  for (std::size_t o = 0; o < leaves.size(); ++o) {
    const bool same = leaves[o] == stone[o];
    const bool headerLeft = o < 128 && stone[o] == 0 && leaves[o] == data[o];
    if (!same && !headerLeft) {
      fuzz::Broken(kReader, "reading the header into the destination changed picture byte " +
                                std::to_string(o));
    }
  }
  return 0;
}
