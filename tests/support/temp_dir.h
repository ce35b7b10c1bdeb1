// A fresh temporary folder for one test, removed with its contents afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Appends the low 16 bits of `word`, little-endian, as every file of the suite stores numbers.
void AppendWord(std::vector<std::uint8_t>& bytes, unsigned word);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

}  // namespace testing_support
