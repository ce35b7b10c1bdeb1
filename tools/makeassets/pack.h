// The asset pack: every file the programs read, made from the pictures, the torus listing and
// the shade tables of the texture palettes. "torus.cof" is not made here: the build converts
// "torus.asc" with asc2cof, so the pack goes through the real pipeline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace makeassets {

struct PackFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<PackFile> BuildPack();

// Writes every file of the pack into `folder` (which must exist), each replacing its old copy
// atomically. Returns an error text naming the first file that could not be written.
std::optional<std::string> WritePack(const std::string& folder);

}  // namespace makeassets
