// makeassets FOLDER: writes the asset pack into FOLDER, the same bytes on every run.
#include <cstdio>
#include <filesystem>

#include "tools/makeassets/pack.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeassets FOLDER\n");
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
