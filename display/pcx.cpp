// PCX decoding and the DAC palette; see pcx.h.
#include "display/pcx.h"

#include <algorithm>

#include "display/support.h"
#include "pc/arithmetic.h"
#include "pc/files.h"
#include "pc/heap.h"
#include "pc/notices.h"
#include "pc/ports.h"
#include "pc/runtime.h"

namespace display {

// Decodes a PCX file into a caller's block and moves palettes to and from the DAC through its
// ports. LoadPcx reads the file in chunks, and a Decoder carries the output position and any split
// run from one chunk to the next. The colours go to the shared PcxPalette, which the next
// successful load overwrites, so ApplyPalette has to be called before then to show them.
Palette PcxPalette{};

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kChunkBytes = 1000;
constexpr std::int64_t kTrailerBytes = 769;  // marker byte and 768 palette bytes
constexpr std::int64_t kSmallestFile = kHeaderBytes + kTrailerBytes;

// Decoder state carried from chunk to chunk within one load.
struct Decoder {
  std::uint8_t* destination;
  std::size_t destinationSize;
  std::uint16_t outputOffset = 0;  // wraps modulo 65536
  std::uint8_t pendingRun = 0;     // a run byte ended the previous chunk

  void Put(std::uint8_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      // The offset advances for dropped bytes too, so it keeps counting the decoded stream.
      if (outputOffset < destinationSize) destination[outputOffset] = value;
      ++outputOffset;
    }
  }

  void DecodeChunk(const std::uint8_t* chunk, std::size_t count) {
    std::size_t i = 0;
    // If C5h ended the last chunk, pendingRun is 5 and this chunk's first byte is written five
    // times.
    if (pendingRun != 0 && count > 0) {
      Put(chunk[i++], pendingRun);
      pendingRun = 0;
    }
    while (i < count) {
      const std::uint8_t b = chunk[i++];
      // Values from C0h up cannot stand alone: FFh is stored as C1h FFh, a run of 1. The longest
      // run is 63.
      if (b < 0xC0) {
        Put(b, 1);
        continue;
      }
      const auto run = pc::Narrow<std::uint8_t>(b - 0xC0);
      if (i == count) {
        pendingRun = run;  // its value byte starts the next chunk
        break;
      }
      Put(chunk[i++], run);  // a run of 0 still consumes its value byte
    }
  }
};

}  // namespace

void SetDacColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pc::OutPortB(0x3C8, index);
  pc::OutPortB(0x3C9, red);
  pc::OutPortB(0x3C9, green);
  pc::OutPortB(0x3C9, blue);
}

void ApplyPalette() {
  for (int i = 0; i < 256; ++i) {
    SetDacColor(pc::Narrow<std::uint8_t>(i), PcxPalette[3 * i], PcxPalette[3 * i + 1],
                PcxPalette[3 * i + 2]);
  }
}

void ReadDacPalette(Palette& palette) {
  for (int i = 0; i < 256; ++i) {
    pc::OutPortB(0x3C7, pc::Narrow<std::uint8_t>(i));
    palette[3 * i] = pc::InPortB(0x3C9);
    palette[3 * i + 1] = pc::InPortB(0x3C9);
    palette[3 * i + 2] = pc::InPortB(0x3C9);
  }
}

bool LoadPcx(const std::string& name, std::uint8_t* destination, std::size_t destinationSize,
             std::uint8_t blackout, PcxHeader header) {
  // Returns before the black-out, so a missing picture leaves both the DAC and PcxPalette as they
  // were.
  if (!FileExists(name)) {
    if (!name.empty()) pc::notices::Add(name + " " + pc::NotFound(name) + ": drawn black");
    return false;
  }
  Decoder decoder{destination, destinationSize};
  if (blackout == 1) {
    for (int i = 0; i < 256; ++i) SetDacColor(pc::Narrow<std::uint8_t>(i), 0, 0, 0);
  }

  pc::InputFile file(name);
  const std::int64_t size = file.Size();
  // Shorter than header, marker and palette: there is no sound reading of such a file.
  if (size < kSmallestFile) pc::RunError(100, "read error (not a 256-colour PCX file): " + name);
  const std::int64_t paletteOffset = size - kTrailerBytes;

  pc::heap::Block chunkBlock = pc::heap::Take(kChunkBytes);
  std::uint8_t* chunk = chunkBlock.data();
  std::uint8_t headerRecord[kHeaderBytes];
  if (header == PcxHeader::IntoDestination) {
    // A destination under 128 bytes cannot take the whole header, so it goes through the record
    // and is cut to fit.
    std::uint8_t* into = destinationSize >= kHeaderBytes ? destination : headerRecord;
    file.ReadExact(into, kHeaderBytes);
    if (into == headerRecord)
      std::copy_n(headerRecord, std::min(destinationSize, kHeaderBytes), destination);
  } else {
    file.ReadExact(headerRecord, kHeaderBytes);
  }
  std::int64_t position = kHeaderBytes;

  do {
    auto count = static_cast<std::int64_t>(file.ReadSome(chunk, kChunkBytes));
    position += count;
    // In a 2000-byte file the palette part starts at 1231. A second read of 872 bytes moves
    // position from 1128 to 2000, and count drops by 769 to 103. It cannot go negative, since each
    // read starts at or before paletteOffset.
    if (position > paletteOffset) count -= position - paletteOffset;  // stop before the marker
    decoder.DecodeChunk(chunk, static_cast<std::size_t>(count));
  } while (!file.AtEnd() && position < paletteOffset);

  // The last chunk may have read into the palette, so the position is set afresh.
  file.Seek(paletteOffset);
  std::uint8_t marker = 0;  // 0Ch in well-formed files; never examined
  file.ReadExact(&marker, 1);
  file.ReadExact(PcxPalette.data(), PcxPalette.size());
  // Scales 8 bits to the DAC's 6: 255 becomes 63.
  for (auto& component : PcxPalette) component = pc::Narrow<std::uint8_t>(component >> 2);
  pc::heap::Give(chunkBlock);
  return true;
}

}  // namespace display
