// meshview's headless frame against the number of faces (about 1k, 8k and 65k), whose cost must
// grow no faster than the faces plus the depth sort's n log n; and the import of a file of a
// million faces, which must take under 2 s and under 1 GiB. The meshes are made here: a sphere of
// latitude and longitude bands, as a binary PLY file for the import.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include "engine/state.h"
#include "pc/heap.h"
#include "pc/timer.h"
#include "programs/meshimport/fit.h"
#include "programs/meshview/viewer.h"

namespace {

// A sphere of `bands` latitude bands by 2 * `bands` longitude segments: 4 * bands^2 faces less
// the 2 * 2 * bands that meet at the poles.
meshimport::SourceMesh Sphere(int bands) {
  meshimport::SourceMesh mesh;
  const int segments = 2 * bands;
  for (int i = 0; i <= bands; ++i) {
    const double lat = std::numbers::pi * i / bands;
    for (int j = 0; j < segments; ++j) {
      const double lon = 2 * std::numbers::pi * j / segments;
      mesh.points.push_back({static_cast<float>(std::sin(lat) * std::cos(lon)),
                             static_cast<float>(std::sin(lat) * std::sin(lon)),
                             static_cast<float>(std::cos(lat))});
    }
  }
  const auto at = [&](int i, int j) {
    return static_cast<std::uint32_t>(i * segments + j % segments);
  };
  for (int i = 0; i < bands; ++i) {
    for (int j = 0; j < segments; ++j) {
      if (i > 0) mesh.faces.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
      if (i < bands - 1) mesh.faces.push_back({at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
    }
  }
  return mesh;
}

// meshview's frames of a sphere of about `state.range(0)` faces, tumbling, drawn headless.
void BM_MeshviewFrame(benchmark::State& state) {
  int bands = 1;
  while (4 * (bands + 1) * (bands + 1) - 4 * (bands + 1) <= state.range(0)) ++bands;
  // A radius large enough that no face is lost to whole-unit rounding.
  constexpr double kRadius = 2000;
  const meshimport::FittedMesh mesh = meshimport::Fit(Sphere(bands), kRadius);
  engine::StartUp();
  pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
  torus::Scene scene;
  meshview::PrepareMesh(scene, mesh);
  meshview::ShowTexture(scene, "");
  torus::StartClock();
  const meshview::Controls controls = meshview::StartingControls(kRadius);
  std::uint32_t tick = 0;
  std::size_t drawn = 0;
  for (auto _ : state) {
    torus::DrawView(scene, meshview::ViewOf(controls, tick++));
    drawn += engine::FrameFaces;
  }
  torus::Finish(scene);
  state.SetComplexityN(static_cast<std::int64_t>(mesh.faces.size()));
  state.counters["faces"] = static_cast<double>(mesh.faces.size());
  state.counters["drawn"] =
      benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
  state.counters["ns_per_face"] = benchmark::Counter(
      static_cast<double>(mesh.faces.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeshviewFrame)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

template <class T>
void Put(std::FILE* file, T value) {
  std::fwrite(&value, sizeof value, 1, file);  // little-endian, as the file says
}

// A binary PLY of a sphere of a million faces, in a temporary folder.
std::string MillionFacePly() {
  const meshimport::SourceMesh mesh = Sphere(501);  // 1 002 000 faces
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("meshview_bench_" + std::to_string(::getpid()) + ".ply"))
                               .string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fprintf(file,
               "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\n"
               "property float y\nproperty float z\nelement face %zu\nproperty list uchar int "
               "vertex_indices\nend_header\n",
               mesh.points.size(), mesh.faces.size());
  for (const auto& p : mesh.points)
    for (const float v : p) Put(file, v);
  for (const auto& f : mesh.faces) {
    Put(file, std::uint8_t{3});
    for (const std::uint32_t i : f) Put(file, static_cast<std::int32_t>(i));
  }
  std::fclose(file);
  return path;
}

long PeakKilobytes(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return usage.ru_maxrss;
}

// Reading, simplifying to the engine's limits and fitting a million faces; the reader runs in a
// child process, so the peak is the larger of this process's and the child's.
void BM_ImportMillionFaces(benchmark::State& state) {
  const std::string path = MillionFacePly();
  engine::StartUp();
  std::size_t faces = 0, kept = 0;
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    meshimport::Imported imported;
    if (auto error = meshimport::Import(path, {}, imported)) {
      state.SkipWithError(error->c_str());
      break;
    }
    slowest = std::max(
        slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    faces = imported.readFaces;
    kept = imported.mesh.faces.size();
  }
  std::filesystem::remove(path);
  const double peakMiB =
      static_cast<double>(std::max(PeakKilobytes(RUSAGE_SELF), PeakKilobytes(RUSAGE_CHILDREN))) /
      1024;
  state.counters["faces_read"] = static_cast<double>(faces);
  state.counters["faces_kept"] = static_cast<double>(kept);
  state.counters["peak_MiB"] = peakMiB;
  state.counters["slowest_s"] = slowest;
  if (slowest >= 2.0) state.SkipWithError("the import took 2 s or more");
  if (peakMiB >= 1024) state.SkipWithError("the import took 1 GiB or more");
}
BENCHMARK(BM_ImportMillionFaces)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
