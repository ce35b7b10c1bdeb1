// PCX pictures and the DAC palette.
//
// LoadPcx decodes the run-length data of a 256-colour PCX file straight into a caller's block and
// leaves the picture's colours, scaled to the DAC's 6 bits, in PcxPalette. No header field is
// interpreted: the decoded stream lands byte after byte from offset 0, so a picture fits when its
// bytes per line equal the block's row width. Loading never changes the visible colours (except
// for the optional black-out); ApplyPalette shows them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace display {

using Palette = std::array<std::uint8_t, 768>;  // entry i: red, green, blue at 3i..3i+2, 0..63

extern Palette PcxPalette;  // colours of the last picture loaded; all 0 before the first load

// Where the 128 header bytes are read: into a record of the loader that nothing reads, or into
// the first 128 bytes of the destination, where the decoded picture then overwrites them.
enum class PcxHeader { Discard, IntoDestination };

// Loads `name` into `destination` (destinationSize bytes; decoded bytes beyond it are dropped).
// A missing file or empty name does nothing at all (nor does one that cannot be read: a folder,
// a pipe); the result is then false. blackout = 1 first sets all 256 colours to black. Once the
// file exists every read is checked: a file shorter than 897 bytes (header, marker and palette)
// stops the program with run-time error 100.
bool LoadPcx(const std::string& name, std::uint8_t* destination, std::size_t destinationSize,
             std::uint8_t blackout, PcxHeader header = PcxHeader::Discard);

// SetDacColor for entries 0..255 from PcxPalette.
void ApplyPalette();
// Index to port 3C8h, then red, green, blue to port 3C9h.
void SetDacColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// For each entry: the index to port 3C7h, then three reads of port 3C9h.
void ReadDacPalette(Palette& palette);

}  // namespace display
