// asc2cof on any listing: converted into a fresh folder, over an earlier object file multiplied
// by 1, and divided by 1, and a converted object loaded back by LoadObject.
//
// Promised: the conversion ends with 0 or 1 and never stops the process; a failed conversion
// leaves no file behind and an earlier object file as it was; a successful one leaves exactly
// the object file (no temporary file); multiplying or dividing by 1 changes nothing; what it
// writes the engine takes (asc2cof refuses what LoadObject would stop at: counts unlike the
// records, a face beyond the points), and LoadObject gives every block back.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/state.h"
#include "fuzz/harness.h"
#include "programs/asc2cof/converter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kReader = "asc2cof";
const std::string kListing = "listing.asc";
const std::string kObject = "object.cof";
const Bytes kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

std::set<std::string> FolderNow() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

Bytes ReadObject() {
  std::ifstream in(kObject, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteEarlier() {
  std::ofstream out(kObject, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(kEarlier.data()),
            static_cast<std::streamsize>(kEarlier.size()));
}

// Converts in the scratch folder; returns the exit code and what the object file holds after.
struct Conversion {
  int code = -1;
  std::optional<Bytes> object;
};
Conversion Convert(const std::vector<std::string>& parameters, bool earlierObject) {
  Conversion c;
  const auto stop = fuzz::RunToEnd([&] {
    std::filesystem::remove(kObject);
    if (earlierObject) WriteEarlier();
    c.code = asc2cof::Run(parameters);
    const std::set<std::string> expected = c.code == 0 || earlierObject
                                               ? std::set<std::string>{kListing, kObject}
                                               : std::set<std::string>{kListing};
    fuzz::Require(FolderNow() == expected, kReader,
                  c.code == 0 ? "a conversion left other files than the object"
                              : "a failed conversion left a file behind");
    if (std::filesystem::exists(kObject)) c.object = ReadObject();
    fuzz::RequireHeapEmpty(kReader);
  });
  fuzz::RequireStop(stop, {}, kReader);
  fuzz::Require(c.code == 0 || c.code == 1, kReader, "exit code " + std::to_string(c.code));
  return c;
}

void LoadBack() {
  const auto stop = fuzz::RunToEnd([] {
    engine::StartUp();
    engine::Object3D object;
    engine::LoadObject(kObject, object);
    for (std::uint32_t f = 0; f <= object.FaceHigh; ++f) {
      fuzz::Require(
          std::max({object.VertexA[f], object.VertexB[f], object.VertexC[f]}) <= object.PointHigh,
          "LoadObject", "a face beyond the object's points was loaded");
    }
    engine::FreeObject(object);
    fuzz::RequireHeapEmpty("LoadObject");
  });
  fuzz::RequireStop(stop, {}, "LoadObject of a converted listing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  fuzz::WriteInput(kListing, {data, size});

  const Conversion first = Convert({kListing, kObject}, false);
  const Conversion divided = Convert({kListing, kObject, "d", "1"}, false);
  const Conversion scaled = Convert({kListing, kObject, "m", "1"}, true);
  fuzz::Require(scaled.code == first.code && divided.code == first.code, kReader,
                "a factor of 1 changed the outcome");
  if (first.code != 0) {
    fuzz::Require(scaled.object == kEarlier, kReader,
                  "a failed conversion changed the earlier object file");
    return 0;
  }
  fuzz::Require(scaled.object == first.object && divided.object == first.object, kReader,
                "a factor of 1 changed the object");
  LoadBack();
  return 0;
}
