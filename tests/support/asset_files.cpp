// Copying asset-pack files into test folders; see asset_files.h.
#include "tests/support/asset_files.h"

#include <filesystem>

#include "tests/support/run_program.h"

namespace testing_support {

// A name that is no regular file is collected and the loop goes on, so one call reports every gap.
std::vector<std::string> CopyAssets(const TempDir& dir, const std::vector<std::string>& names) {
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    const std::filesystem::path source = std::filesystem::path(AssetDir()) / name;
    // With an error code passed in, the check reports a failure as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error)) {
      missing.push_back(name);
      continue;
    }
    // Overwriting lets a name be listed twice, or copied again, without an exception.
    std::filesystem::copy_file(source, dir.Path() / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return missing;
}

std::string MissingAssetsReason(const std::vector<std::string>& missing) {
  std::string list;
  for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
  return "asset pack incomplete: " + list + " not in " + AssetDir() +
         " (built by tools/makeassets)";
}

}  // namespace testing_support
