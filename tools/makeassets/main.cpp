// makeassets FOLDER: writes the asset pack into FOLDER, the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "tools/makeassets/pack.h"

namespace {
constexpr const char* kUsage = "usage: makeassets FOLDER\n";
}

int main(int argc, char** argv) {
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::printf(
        "%sWrites the asset pack (every picture, table and mesh the programs read) into\n"
        "FOLDER, made if need be; the same bytes on every run.\n",
        kUsage);
    return 0;
  }
  // Any other option is a mistake, never a folder to fill.
  if (argc != 2 || arg.starts_with("-")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (error) {
    std::fprintf(stderr, "makeassets: cannot create %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  if (const auto failure = makeassets::WritePack(argv[1])) {
    std::fprintf(stderr, "makeassets: %s\n", failure->c_str());
    return 1;
  }
  return 0;
}
