// The asset pack in end-to-end tests: copies the files a program reads into its test folder.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testing_support {

// Copies the named files from AssetDir() into dir; returns the names that are not in the pack
// (the test then skips, saying which).
std::vector<std::string> CopyAssets(const TempDir& dir, const std::vector<std::string>& names);

// One line for GTEST_SKIP naming what is missing and where it was looked for.
std::string MissingAssetsReason(const std::vector<std::string>& missing);

}  // namespace testing_support
