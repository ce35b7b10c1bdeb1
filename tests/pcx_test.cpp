// PCX loading and the DAC palette routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/pcx.h"
#include "pc/dac.h"
#include "pc/heap.h"
#include "pc/ports.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace display;
using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A PCX file: a 128-byte header, the given run-length data, the marker and 768 palette bytes.
Bytes PcxFile(const Bytes& data, std::uint8_t paletteFill = 0) {
  // The 769 bytes after the data are the marker and the palette, so empty data gives the smallest
  // file, 128 + 769 = 897 bytes. Apart from byte 0 the header stays zero and states no picture
  // size; a test that needs another header byte patches the result.
  Bytes file(128 + data.size() + 769, 0);
  file[0] = 0x0A;
  std::copy(data.begin(), data.end(), file.begin() + 128);
  const std::size_t marker = 128 + data.size();
  file[marker] = 0x0C;
  // The palette counts up from paletteFill and wraps at 256: with a fill of 100, entry 7 is 121,
  // 122, 123.
  for (int i = 0; i < 768; ++i) file[marker + 1 + i] = static_cast<std::uint8_t>(paletteFill + i);
  return file;
}

std::string Write(const TempDir& dir, const Bytes& bytes, const std::string& name = "p.pcx") {
  const std::string path = dir.File(name);
  testing_support::WriteBytes(path, bytes);
  return path;
}

// Run-length data decoded into a destination of a given size, starting filled with EEh.
TEST(LoadPcx, DecodesSinglesRunsAndEmptyRunsWithinTheDestination) {
  struct Case {
    const char* what;
    Bytes data;
    std::size_t destination;
    Bytes expected;
  };
  // A byte of C0h or more is a run with its count in the low six bits, so a pixel of C5h must
  // itself be stored as a run of one, C1h C5h. In the second case the byte after C5h is the marker
  // 0Ch, which must not be painted as five pixels.
  const Case kCases[] = {
      // 5, then a run of 3 x 9, then C0h (a run of 0 that consumes its value), then C1h C5h.
      {"singles and runs",
       {5, 0xC3, 9, 0xC0, 77, 0xC1, 0xC5, 6},
       10,
       {5, 9, 9, 9, 0xC5, 6, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"a run right before the marker is not written",
       {3, 0xC5},
       8,
       {3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"bytes past the destination are dropped", {0xC8, 5}, 3, {5, 5, 5}},
  };
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto path = Write(dir, PcxFile(c.data));
    // No case's data contains EEh, so each byte the loader leaves alone stays recognisable.
    Bytes dest(c.destination, 0xEE);
    LoadPcx(path, dest.data(), dest.size(), 0);
    EXPECT_EQ(dest, c.expected);
  }
}

TEST(LoadPcx, ARunByteEndingAChunkTakesItsValueFromTheNextChunk) {
  TempDir dir;
  // The first chunk is file bytes 128..1127: 999 single pixels, then a run byte as byte 1000.
  Bytes data(999, 1);
  // C4h, a run of four, is file byte 1127; its value 42 is byte 1128, so the pending count has to
  // survive the refill.
  data.push_back(0xC4);
  data.push_back(42);
  data.push_back(2);
  const auto path = Write(dir, PcxFile(data));
  Bytes dest(1100, 0);
  LoadPcx(path, dest.data(), dest.size(), 0);
  // The singles fill 0..998, the run 999..1002 and the closing 2 lands on 1003. Offset 1004 still
  // being 0 shows that nothing was decoded beyond the data.
  EXPECT_EQ(dest[998], 1);
  for (int i = 999; i < 1003; ++i) EXPECT_EQ(dest[i], 42) << i;
  EXPECT_EQ(dest[1003], 2);
  EXPECT_EQ(dest[1004], 0);
}

TEST(LoadPcx, PaletteIsShiftedToSixBits) {
  TempDir dir;
  Bytes file = PcxFile({1});
  const std::size_t palette = file.size() - 768;
  file[palette + 0] = 255;
  file[palette + 1] = 4;
  file[palette + 2] = 3;
  const auto path = Write(dir, file);
  Bytes dest(4);
  LoadPcx(path, dest.data(), dest.size(), 0);
  // Each component loses its two low bits: 255 becomes 63, 4 becomes 1 and 3 becomes 0.
  EXPECT_EQ(PcxPalette[0], 63);
  EXPECT_EQ(PcxPalette[1], 1);
  EXPECT_EQ(PcxPalette[2], 0);
  for (std::uint8_t c : PcxPalette) ASSERT_LE(c, 63);
}

TEST(LoadPcx, OnlyBlackoutOneBlanksTheDac) {
  TempDir dir;
  const auto path = Write(dir, PcxFile({1}, 100));
  Bytes dest(4);
  // The value 2 tells a comparison with 1 from a mere test for nonzero. Green 20 also shows that
  // loading does not send the file's palette to the DAC, where entry 7 would have green 122 >> 2 =
  // 30.
  for (std::uint8_t blackout : {0, 2}) {
    SetDacColor(7, 10, 20, 30);
    LoadPcx(path, dest.data(), dest.size(), blackout);
    EXPECT_EQ(pc::dac::Current()[7].green, 20) << int(blackout);
  }
  SetDacColor(7, 10, 20, 30);
  LoadPcx(path, dest.data(), dest.size(), 1);
  for (const auto& c : pc::dac::Current()) {
    ASSERT_EQ(c.red + c.green + c.blue, 0);
  }
}

TEST(LoadPcx, AMissingFileChangesNothing) {
  TempDir dir;
  const auto path = Write(dir, PcxFile({1}, 8));
  Bytes dest(4, 0);
  LoadPcx(path, dest.data(), dest.size(), 0);
  // The first load leaves a known palette that is not all zero, so a later change to it would
  // show.
  const Palette before = PcxPalette;
  SetDacColor(3, 1, 2, 3);
  const auto heapBefore = pc::heap::FreeBytes();
  Bytes untouched(4, 0x77);
  // Blackout is 1 here, so the DAC check below also fails if the screen is blanked before the file
  // is known to open.
  LoadPcx(dir.File("missing.pcx"), untouched.data(), untouched.size(), 1);
  LoadPcx("", untouched.data(), untouched.size(), 1);
  EXPECT_EQ(untouched, Bytes(4, 0x77));
  EXPECT_EQ(PcxPalette, before);
  EXPECT_EQ(pc::dac::Current()[3].blue, 3);
  EXPECT_EQ(pc::heap::FreeBytes(), heapBefore);
}

TEST(LoadPcx, ATexture256x256EndsWhereItBegan) {
  TempDir dir;
  // 65536 pixels as runs of 63, then one more single byte that wraps to offset 0.
  Bytes data;
  int written = 0;
  // FFh is a run of 63, the longest there is. 1040 runs cover 65520 pixels, and the loop below
  // adds the last 16 as singles.
  while (written + 63 <= 65536) {
    data.push_back(0xFF);
    data.push_back(static_cast<std::uint8_t>(written / 63 % 100 + 1));
    written += 63;
  }
  while (written < 65536) {
    data.push_back(7);
    ++written;
  }
  // BFh is the highest byte that still stands for a single pixel.
  data.push_back(0xBF);  // the 65537th byte: lands on offset 0 again
  const auto path = Write(dir, PcxFile(data));
  Bytes texture(65536, 0);
  LoadPcx(path, texture.data(), texture.size(), 0);
  EXPECT_EQ(texture[0], 0xBF);
  EXPECT_EQ(texture[63], 2);
  EXPECT_EQ(texture[65535], 7);
}

TEST(LoadPcx, HeaderCanLandInTheDestinationAndStaysPastAShortPicture) {
  TempDir dir;
  Bytes file = PcxFile({1, 2});
  file[100] = 0x99;
  const auto path = Write(dir, file);
  Bytes dest(256, 0);
  LoadPcx(path, dest.data(), dest.size(), 0, PcxHeader::IntoDestination);
  // Byte 0 would be 0Ah had the header been copied after decoding. Byte 100 is the real evidence
  // of the copy, as byte 2 is zero in both the header and the initial fill.
  EXPECT_EQ(dest[0], 1);
  EXPECT_EQ(dest[1], 2);
  EXPECT_EQ(dest[2], 0);  // header byte 2 of this file
  EXPECT_EQ(dest[100], 0x99);
  Bytes discarded(256, 0);
  LoadPcx(path, discarded.data(), discarded.size(), 0, PcxHeader::Discard);
  EXPECT_EQ(discarded[100], 0);
}

TEST(LoadPcx, An897ByteFileHasNoPictureButAPalette) {
  TempDir dir;
  const auto path = Write(dir, PcxFile({}, 40));
  ASSERT_EQ(testing_support::ReadBytes(path).size(), 897u);
  Bytes dest(4, 0x55);
  LoadPcx(path, dest.data(), dest.size(), 0);
  EXPECT_EQ(dest, Bytes(4, 0x55));
  EXPECT_EQ(PcxPalette[0], 40 >> 2);
}

TEST(LoadPcxDeathTest, AFileTooShortForHeaderAndPaletteIsAReadError) {
  TempDir dir;
  // 896 is one byte short of the smallest loadable file, and 128 is a header with nothing behind
  // it.
  for (std::size_t size : {std::size_t{10}, std::size_t{128}, std::size_t{896}}) {
    SCOPED_TRACE(size);
    const auto path = Write(dir, Bytes(size, 0), "short.pcx");
    Bytes dest(16);
    EXPECT_EXIT(LoadPcx(path, dest.data(), dest.size(), 0), testing::ExitedWithCode(100),
                "Runtime error 100: .*short.pcx");
  }
}

// Independent producers: ImageMagick and netpbm write 256-colour PCX files that must decode to
// their pixels. The picture has exactly 256 colours: 64 columns by 4 bands of rows.
std::array<std::uint8_t, 3> ProducerColour(int x, int y) {
  // The components stay distinct after the shift to six bits: red becomes x itself, and blue 0,
  // 20, 40 or 60 by band.
  return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(255 - x * 4),
          static_cast<std::uint8_t>(y / 12 * 80)};
}

// The command must read in.ppm and write out.pcx by relative name, since it runs inside the
// temporary folder. A skip or a failed ASSERT returns from this helper only, so a calling test
// should do nothing after it.
void ExpectProducerPicture(const std::string& command) {
  const std::string tool = command.substr(0, command.find(' '));
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << tool << " is not installed";
  }
  TempDir dir;
  Bytes image;
  const std::string header = "P6\n64 48\n255\n";
  image.assign(header.begin(), header.end());
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      for (std::uint8_t v : ProducerColour(x, y)) image.push_back(v);
    }
  }
  testing_support::WriteBytes(dir.File("in.ppm"), image);
  const std::string run = "cd '" + dir.Path().string() + "' && " + command + " 2>/dev/null";
  ASSERT_EQ(std::system(run.c_str()), 0) << run;
  const std::string pcx = dir.File("out.pcx");
  const Bytes file = testing_support::ReadBytes(pcx);
  ASSERT_GT(file.size(), 128u);
  ASSERT_EQ(file[65], 1) << "the producer did not write one 8-bit plane";

  // PCX rows have an even number of bytes; 64 is even, so there is no padding and pixel (x, y) is
  // at y * 64 + x.
  Bytes dest(64 * 48, 0);
  LoadPcx(pcx, dest.data(), dest.size(), 0);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Producers may number the colours in any order, so the comparison goes through the palette
      // and never looks at the index alone.
      const std::uint8_t index = dest[y * 64 + x];
      const auto colour = ProducerColour(x, y);
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(PcxPalette[3 * index + k], colour[k] >> 2) << x << "," << y;
    }
  }
}

TEST(LoadPcx, ReadsAPictureWrittenByImageMagick) {
  ExpectProducerPicture("convert in.ppm -type Palette PCX:out.pcx");
}

TEST(LoadPcx, ReadsAPictureWrittenByNetpbm) {
  ExpectProducerPicture("ppmtopcx -8bit in.ppm > out.pcx");
}

TEST(ReadDacPalette, ReturnsTheColoursLastSet) {
  for (int i = 0; i < 256; ++i) {
    // Red and green together differ for every entry, so a shift by a whole entry would show: entry
    // 200 is 8, 50, 55.
    SetDacColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 64),
                static_cast<std::uint8_t>((i / 4) % 64), static_cast<std::uint8_t>(63 - i % 64));
  }
  Palette p{};
  // One read leaves the DAC inside entry 200, at its green, so ReadDacPalette has to set the read
  // index itself to start at entry 0.
  pc::OutPortB(0x3C7, 200);
  (void)pc::InPortB(0x3C9);  // a stray read must not shift the entries read next
  ReadDacPalette(p);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(p[3 * i], i % 64);
    ASSERT_EQ(p[3 * i + 1], (i / 4) % 64);
    ASSERT_EQ(p[3 * i + 2], 63 - i % 64);
  }
}

}  // namespace
