// Frame buffers and the whole-picture passes.
#include <gtest/gtest.h>

#include <span>
#include <type_traits>
#include <vector>

#include "display/video.h"
#include "display/words.h"
#include "pc/heap.h"
#include "pc/vga.h"
#include "tests/support/pictures.h"

namespace {

using namespace display;
using testing_support::PictureOf;

std::vector<std::uint8_t> MakePicture(std::uint8_t value) {
  std::vector<std::uint8_t> p(kPictureBacking, 0);
  std::fill_n(p.begin(), kPictureBytes, value);
  return p;
}

// Words of pixels as the PC's processor stores them, whatever this machine's byte order: the least
// significant byte at the lowest address, so a carry out of a pixel goes into the one to its
// right.
TEST(PixelWords, HoldTheirLowByteAtTheLowestAddress) {
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(LoadLittle32(bytes), 0x04030201u);
  EXPECT_EQ(LoadLittle16(bytes + 1), 0x0302u);
  std::uint8_t out[4] = {};
  StoreLittle32(out, 0xA1B2C3D4u);
  EXPECT_EQ((std::vector<std::uint8_t>(out, out + 4)),
            (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  StoreLittle16(out + 2, 0x0605);
  EXPECT_EQ(out[2], 0x05);
  EXPECT_EQ(out[3], 0x06);
  // Pixels 255 and 1 side by side: their sum as one word carries into the right-hand pixel.
  const std::uint8_t left[] = {255, 1, 0, 0}, right[] = {1, 0, 0, 0};
  StoreLittle32(out, LoadLittle32(left) + LoadLittle32(right));
  EXPECT_EQ((std::vector<std::uint8_t>(out, out + 4)), (std::vector<std::uint8_t>{0, 2, 0, 0}));
}

TEST(Video, FillBufferWritesExactlyTheVisibleBytes) {
  std::vector<std::uint8_t> p(kPictureBacking, 0x11);
  FillBuffer(PictureOf(p), 0x5A);
  for (int i = 0; i < kPictureBytes; ++i) ASSERT_EQ(p[i], 0x5A) << i;
  for (int i = kPictureBytes; i < kPictureBacking; ++i) ASSERT_EQ(p[i], 0x11) << i;
}

TEST(Video, CopyBufferCopiesAndLeavesTheSource) {
  std::vector<std::uint8_t> a(kPictureBacking), b(kPictureBacking, 0);
  for (int i = 0; i < kPictureBacking; ++i) a[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto original = a;
  CopyBuffer(PictureOf(a), PictureOf(b));
  EXPECT_EQ(a, original);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + kPictureBytes, b.begin()));
  EXPECT_EQ(b[kPictureBytes], 0);
}

TEST(Video, SmoothBufferOfAnEvenPictureLosesOneThroughTheRecursion) {
  // The byte past the picture reads as 0, so offset 63680 gets (7+7+0+7)/4 = 5, and the
  // truncation carries a loss of one to every byte replaced after it.
  auto p = MakePicture(7);
  SmoothBuffer(PictureOf(p));
  EXPECT_EQ(p[63680], 5);
  int sixes = 0;
  for (int o = 321; o < 63680; ++o) sixes += p[o] == 6;
  EXPECT_EQ(sixes, 63359);
  for (int o = 0; o <= 320; ++o) ASSERT_EQ(p[o], 7) << o;
  for (int o = 63681; o < kPictureBytes; ++o) ASSERT_EQ(p[o], 7) << o;
}

TEST(Video, SmoothBufferSpreadsABrightPixelDownwardsFirst) {
  auto p = MakePicture(0);
  p[32160] = 255;  // (160, 100)
  SmoothBuffer(PictureOf(p));
  EXPECT_EQ(p[32161], 63);  // replaced while the bright pixel still held 255
  EXPECT_EQ(p[32480], 63);
  EXPECT_EQ(p[32160], 31);
  EXPECT_EQ(p[32159], 11);
  EXPECT_EQ(p[31840], 11);
  EXPECT_EQ(p[31841], 15);
  for (int o = 0; o < kPictureBytes; ++o) {
    if (p[o] == 0) continue;
    const int x = o % 320, y = o / 320;
    EXPECT_TRUE(x >= 158 && x <= 161 && y >= 98 && y <= 101) << o;
    EXPECT_TRUE(o >= 31518 && o <= 32480) << o;
  }
}

TEST(Video, SlotsTakeAndGiveBack64000Bytes) {
  const std::size_t before = pc::heap::FreeBytes();
  AllocBuffer(1);
  AllocBuffer(3);
  EXPECT_EQ(pc::heap::FreeBytes(), before - 2 * 64000);
  ASSERT_TRUE(Buffer1);
  Buffer1[65535] = 0;  // every 16-bit offset is defined memory
  FreeBuffer(1);
  FreeBuffer(3);
  EXPECT_EQ(pc::heap::FreeBytes(), before);
}

// A Picture is made from 65536 bytes and from nothing smaller: no raw pointer, no shorter span
// (the 3072-byte lens image), no heap block taken without the full backing.
TEST(PictureDeathTest, OnlySixtyFourKilobytesMakeAPicture) {
  static_assert(std::is_convertible_v<PictureBytes, Picture>);
  static_assert(!std::is_constructible_v<Picture, std::uint8_t*>);
  static_assert(!std::is_constructible_v<Picture, std::span<std::uint8_t, 3072>>);
  static_assert(!std::is_constructible_v<Picture, std::span<std::uint8_t>>);
  pc::heap::Block full = pc::heap::Take(kPictureBytes, kPictureBacking);
  const Picture picture = display::PictureOf(full);
  picture[65535] = 7;  // the last 16-bit offset is the block's last byte
  EXPECT_EQ(full.data()[65535], 7);
  pc::heap::Give(full);
  EXPECT_DEBUG_DEATH(
      {
        pc::heap::Block small = pc::heap::Take(3072);
        display::PictureOf(small);
      },
      "backing");
}

TEST(Video, SetMode13hLeavesTheScreenBlank) {
  std::fill_n(ScreenBase.data(), kPictureBytes, std::uint8_t{9});
  SetMode13h();
  for (int i = 0; i < kPictureBytes; ++i) ASSERT_EQ(ScreenBase[i], 0) << i;
  SetTextMode();
}

}  // namespace
