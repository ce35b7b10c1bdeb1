// Files from outside the project that the tests read: the meshes held in tests/fixtures/mesh,
// and the exporter's listings, read from the folder the CMake cache variable VGA_SHARED_FIXTURES
// names (they carry no licence that lets us hold copies).
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

inline const std::filesystem::path kMeshFixtures = VGA_MESH_FIXTURES;
inline const std::filesystem::path kListingFixtures = VGA_LISTING_FIXTURES;

// True when the listings are there; a test that needs them skips with ListingsMissingReason().
inline bool HaveListingFixtures() {
  return std::filesystem::is_directory(kListingFixtures);
}

inline std::string ListingsMissingReason() {
  return "the exporter's listings are not in " + kListingFixtures.string() +
         ": set the CMake cache variable VGA_SHARED_FIXTURES to the folder holding asc/";
}

}  // namespace testing_support
