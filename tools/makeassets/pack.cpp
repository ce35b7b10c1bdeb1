// Assembling and writing the asset pack.
#include "tools/makeassets/pack.h"

#include "display/shadetable.h"
#include "pc/files.h"
#include "tools/makeassets/pictures.h"
#include "tools/makeassets/torus_mesh.h"

namespace makeassets {
namespace {

PackFile Picture(const std::string& name, const IndexedImage& image) {
  return {name, EncodePcx(image)};
}

// The palette reaches the programs through LoadPcx, which shifts each 8-bit value right by 2;
// the writer's Expand6 makes that give back the 6-bit values exactly, so the table can be built
// from the image's own palette.
PackFile ShadeTableOf(const std::string& name, const IndexedImage& image) {
  std::vector<std::uint8_t> table(shadetable::kShadeTableBytes);
  shadetable::BuildShadeTable(image.palette, table.data());
  return {name, table};
}

}  // namespace

std::vector<PackFile> BuildPack() {
  const IndexedImage leaves = LeafTexture();
  const IndexedImage stone = StoneTexture();
  const std::string listing = MeshListing(MakeTorus());
  return {
      Picture("leaves.pcx", leaves),
      Picture("stein.pcx", stone),
      Picture("x_stein.pcx", TunnelStoneTexture()),
      Picture("32phong.pcx", LightTexture()),
      Picture("grit.pcx", GritPicture()),
      Picture("lens1_.pcx", LensImage()),
      Picture("anyh.pcx", LensPicture()),
      Picture("shado.pcx", ShadowPicture()),
      ShadeTableOf("stein.bla", stone),
      // leaftorus reads this table and then builds its own over it; the leaf table is the
      // natural content.
      ShadeTableOf("fargetab.bla", leaves),
      {"torus.asc", std::vector<std::uint8_t>(listing.begin(), listing.end())},
  };
}

std::optional<std::string> WritePack(const std::string& folder) {
  for (const PackFile& file : BuildPack()) {
    if (auto error = pc::WriteFileAtomically(folder + "/" + file.name, file.bytes.data(),
                                             file.bytes.size())) {
      return error;
    }
  }
  return std::nullopt;
}

}  // namespace makeassets
