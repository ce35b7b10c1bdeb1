// Shade tables: for every palette colour and each of 64 light levels, the palette index nearest
// to that colour darkened (levels 0..31) or faded towards white (32..63). A pixel is shaded with
// one look-up, table[(level << 8) | colour]. A .bla file is exactly the 16384 table bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "display/pcx.h"
#include "display/picture.h"

namespace shadetable {

constexpr std::size_t kShadeTableBytes = 16384;

using ShadeTable = std::uint8_t*;  // a 16384-byte heap block

void BuildShadeTable(const display::Palette& palette, ShadeTable table);

// Composes a picture through the table: destination[p] := table[(levels[p] << 8) | colours[p]]
// for all 64000 pixels, from offset 63996 down to 0, four pixels per 32-bit store. A level of 64
// or more would read past the table's 64 rows; it is taken as 63, the brightest row.
void ShadePictures(display::Picture levels, display::Picture colours, const std::uint8_t* table,
                   display::Picture destination);

// Reads the first 16384 bytes of the file into the table. Every step is checked: a missing,
// unreadable or short file stops the program with its run-time error (100 when short).
void LoadShadeTable(const std::string& name, ShadeTable table);

// Writes the table to a temporary file beside `name` and renames it over `name`, so an old table
// is never left half-written. Returns an error text when the table could not be saved; the
// caller may run on.
std::optional<std::string> SaveShadeTable(const std::string& name, const std::uint8_t* table);

}  // namespace shadetable
