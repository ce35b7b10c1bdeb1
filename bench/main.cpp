// The benchmark: every program's frame beside the limit kernels of that frame, the engine's cost
// per face, Calcnormals, start-up against a program that does nothing, and what recording costs.
//
//   vga_bench [--check] [--quick] [--json=FILE] [--benchmark_...]
//
// With --benchmark_filter only the benchmarks it names run, and the whole runs are left out.
//
// It first holds every kernel's output against the program's for every frame of each cycle (and
// stops with exit code 1 if one differs); --check does only that. Then Google Benchmark times the
// frames, kernels, engine frames and Calcnormals, interleaved in random order, repetition by
// repetition, so that a machine whose load changes meanwhile shifts them all alike; its own
// report goes to standard error. Start-up and recording are timed as whole runs of the built
// programs. The table goes to standard output and to the JSON file (build/bench.json). Times are
// medians of CPU time; nothing is asserted about them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/frames.h"
#include "bench/meshes.h"
#include "bench/processes.h"
#include "display/video.h"
#include "engine/normals.h"
#include "engine/state.h"
#include "host/recording/recording.h"
#include "pc/dac.h"
#include "pc/heap.h"
#include "pc/timer.h"

namespace {

using namespace bench;

struct Settings {
  bool checkOnly = false;
  bool quick = false;
  // The path set by the build, unless --json= gives another.
  std::string json = VGA_BENCH_JSON;
  std::vector<std::string> benchmarkFlags;
};

// Medians and minima of CPU time in microseconds, by benchmark name.
struct Timing {
  // The values are in each benchmark's own unit: microseconds for those made by Register,
  // nanoseconds for "recording/no sample due".
  double median = 0, minimum = 0, realMedian = 0;
};
// Filled by Collector while the benchmarks run and read by main afterwards. The keys are the names
// given at registration, so a name changed there must be changed in the table code as well.
std::map<std::string, Timing> timings;

// Needs at least one value, since it dereferences what min_element returns. Google Benchmark calls
// it with one time per repetition.
double Minimum(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

// Google Benchmark's console report, on standard error, and the aggregates kept by name.
class Collector : public benchmark::ConsoleReporter {
 public:
  Collector() : ConsoleReporter(OO_None) { SetOutputStream(&std::cerr); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate) continue;
      // The function name leaves out the aggregate's suffix, so the median and the minimum of one
      // benchmark land in the same entry.
      Timing& t = timings[r.run_name.function_name];
      if (r.aggregate_name == "median") {
        t.median = r.GetAdjustedCPUTime();
        t.realMedian = r.GetAdjustedRealTime();
      } else if (r.aggregate_name == "min") {
        t.minimum = r.GetAdjustedCPUTime();
      }
    }
    // Passes the runs on, for without this call the console report would stay empty.
    ConsoleReporter::ReportRuns(runs);
  }
};

// A benchmark of one step at a time through a cycle of frames; where the cycle stood is kept
// from one repetition to the next, so every repetition sees the following frames.
void Register(const std::string& name, int cycle, std::function<void()> enter,
              std::function<void(int)> step) {
  // The lambda is copied into the library's registry; a shared pointer lets the count outlive this
  // function and stay the same one for every call. With a cycle of 160 and the count at 158, the
  // next steps are 158, 159, 0, 1.
  auto position = std::make_shared<int>(0);
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State& state) {
                                 // Runs before the timed loop, and on every call, because in the
                                 // interleaved order another program may have changed the
                                 // module-wide state since.
                                 enter();
                                 int f = *position;
                                 for (auto _ : state) {
                                   step(f);
                                   if (++f == cycle) f = 0;
                                 }
                                 *position = f;
                                 // Makes the compiler treat memory as read at this point, so the
                                 // pictures written by the steps count as used.
                                 benchmark::ClobberMemory();
                               })
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", Minimum);
}

struct MeshSize {
  int ring, tube;
};
// The first mesh gives the frame of no faces: it is timed under the name engine/1, and main
// subtracts it from the others. The largest has to fit the limits given to InstallEngine.
constexpr MeshSize kEngineMeshes[] = {{0, 0}, {25, 10}, {50, 20}, {100, 40}, {200, 80}, {250, 130}};
constexpr MeshSize kNormalMeshes[] = {{150, 100}, {200, 150}};

// Reads the first three fields of the Linux load file. If it cannot be opened the strings stay
// empty and the result is just the two spaces.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Sorts its own copy, so the caller's times keep their order. For an even count it takes the upper
// of the middle two: 1, 2, 3, 4 gives 3. An empty vector is not allowed.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct StartUp {
  std::string program;
  double wallMs, cpuMs;
};

// Every graphics program's --frames=1 headless run and the do-nothing program, in a new random
// order each round. meshview shows the asset pack's torus.cof, the file its import passes to the
// engine without Assimp.
std::vector<StartUp> MeasureStartUp(int rounds) {
  // "nothing" comes first because main divides by the first result. The order survives into the
  // result, with programs that were not built left out.
  const std::vector<std::string> programs = {"nothing", "leaftorus", "stonetorus", "rotolight",
                                             "tunnel",  "lens",      "tritest",    "meshview"};
  const std::vector<std::string> oneFrame = {"--video=none", "--frames=1", "--ticks-per-frame=1"};
  AssetFolder folder(VGA_ASSET_DIR);
  std::map<std::string, std::vector<double>> wall, cpu;
  // A fixed seed, so that each run of the benchmark shuffles in the same way.
  std::mt19937 order(1);
  const auto path = [](const std::string& p) {
    return std::string(VGA_BIN_DIR) + "/" + (p == "nothing" ? "bench_nothing" : p);
  };
  std::vector<std::string> round;
  for (const std::string& p : programs) {
    if (std::filesystem::exists(path(p))) round.push_back(p);  // meshview needs Assimp
  }
  // A copy taken before the shuffling starts, to return the results in the listed order.
  const std::vector<std::string> measured = round;
  for (int r = 0; r < rounds; ++r) {
    std::shuffle(round.begin(), round.end(), order);
    for (const std::string& p : round) {
      std::vector<std::string> args;
      // The do-nothing program gets no arguments at all.
      if (p != "nothing") args = oneFrame;
      if (p == "meshview") args.push_back("torus.cof");
      const RunTime t = RunProgram(path(p), args, folder.Path());
      // Filed under the program's name, so the shuffled order does not matter to the medians.
      wall[p].push_back(t.wallMs);
      cpu[p].push_back(t.cpuMs);
    }
  }
  std::vector<StartUp> result;
  for (const std::string& p : measured) result.push_back({p, Median(wall[p]), Median(cpu[p])});
  return result;
}

struct Recording {
  std::string program, format;
  // Counted at the format's own frame rate, not the number of frames the program drew.
  std::uint64_t frames;  // what the recording holds
  RunTime plain, recorded;
  // Bytes per second of the program's clock, not of the time the run took.
  double bytesPerSecond;
};

// 3 s of each program's own clock at one tick a frame: its frames and its timer's divisor.
struct RecordedProgram {
  const char* name;
  int frames;
  // Input-clock cycles per tick. With one tick a frame, leaftorus runs 310 * 11565 = 3585150
  // cycles, about 3 s at the PC timer's 1.193 MHz.
  std::uint64_t divisor;
};
constexpr RecordedProgram kRecordedPrograms[] = {
    {"leaftorus", 310, 11565}, {"stonetorus", 310, 11565}, {"rotolight", 55, 65536},
    {"tunnel", 279, 12850},    {"lens", 464, 7710},
};

// The same headless run with and without --record in each format, alternating; medians.
std::vector<Recording> MeasureRecording(int rounds) {
  AssetFolder folder(VGA_ASSET_DIR);
  std::vector<Recording> result;
  for (const RecordedProgram& p : kRecordedPrograms) {
    const std::string path = std::string(VGA_BIN_DIR) + "/" + p.name;
    const std::vector<std::string> plain = {"--video=none", "--frames=" + std::to_string(p.frames),
                                            "--ticks-per-frame=1"};
    const std::uint64_t cycles = static_cast<std::uint64_t>(p.frames) * p.divisor;
    for (const host::recording::FormatInfo& f : host::recording::Formats()) {
      // Formats that cannot be recorded here are left out of the table without a message.
      if (!host::recording::Available(f.format)) continue;
      // A relative name: the run puts the file into the folder it is started in, and each round
      // writes the same name again.
      const std::string file = std::string("bench") + f.extension;
      std::vector<std::string> recorded = plain;
      recorded.push_back("--record=" + file);
      std::vector<double> plainWall, plainCpu, recordedWall, recordedCpu;
      for (int r = 0; r < rounds; ++r) {
        // Each plain run is followed at once by its recorded one, so a change in the machine's
        // load falls on both sides of the difference.
        const RunTime a = RunProgram(path, plain, folder.Path());
        const RunTime b = RunProgram(path, recorded, folder.Path());
        plainWall.push_back(a.wallMs);
        plainCpu.push_back(a.cpuMs);
        recordedWall.push_back(b.wallMs);
        recordedCpu.push_back(b.cpuMs);
      }
      const double seconds = static_cast<double>(cycles) / pc::timer::kInputClockHz;
      // The size is that of the last round's file. file_size throws if there is none; main catches
      // that, and since nothing has been returned by then, the whole recording section stays
      // empty.
      const auto bytes = std::filesystem::file_size(folder.Path() + "/" + file);
      result.push_back({p.name,
                        f.name,
                        host::recording::SamplesInLength(cycles, f.defaultFps),
                        {Median(plainWall), Median(plainCpu)},
                        {Median(recordedWall), Median(recordedCpu)},
                        static_cast<double>(bytes) / seconds});
    }
  }
  return result;
}

// A drawn frame no sample falls on (frames one input-clock cycle apart, a sample every 23864):
// all that recording adds to most frames of a fast program.
void ShowWithoutASampleDue(benchmark::State& state) {
  namespace recording = host::recording;
  // Static, because the library calls this function many times over; the folder and the screen are
  // made once and are not part of the time.
  static const AssetFolder folder(VGA_ASSET_DIR);
  static const std::vector<std::uint8_t> screen(64000, 0);
  const pc::dac::Registers colours{};
  const std::string file = folder.Path() + "/show.gif";
  // Each call of the benchmark opens a recording of its own from cycle 0 and has to close it with
  // Finish before the next call begins another.
  if (auto error = recording::Begin(file, {host::RecordingFormat::Gif, 50, 0}, 0)) {
    state.SkipWithError(error->c_str());
    return;
  }
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    // The clock moves on by a single cycle per call, so a sample falls due about once in 23864
    // calls and its cost is spread over all of them.
    recording::Show(screen.data(), colours, ++cycles);
    benchmark::ClobberMemory();
  }
  recording::Finish(cycles);
}

// Stops at the first argument it does not know and returns false, on which main exits with code 2.
// Flags for Google Benchmark are only collected here; the library judges them later.
bool ParseArguments(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--check") {
      s.checkOnly = true;
    } else if (a == "--quick") {
      s.quick = true;
    } else if (a.starts_with("--json=")) {
      s.json = a.substr(7);
    } else if (a.starts_with("--benchmark_")) {
      s.benchmarkFlags.push_back(a);
    } else {
      std::fprintf(stderr, "vga_bench: unknown argument %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

// Every frame of every cycle, by the program and by its kernels.
bool CheckKernels(const std::vector<std::unique_ptr<ProgramFrames>>& programs) {
  int frames = 0;
  for (const auto& p : programs) {
    p->Enter();
    for (int f = 0; f < p->cycle; ++f, ++frames) {
      if (auto difference = p->Check(f)) {
        std::fprintf(stderr, "vga_bench: %s frame %d: the kernels disagree with the program: %s\n",
                     p->name.c_str(), f, difference->c_str());
        return false;
      }
    }
  }
  std::fprintf(stderr, "vga_bench: the kernels agree with the programs on all %d frames\n", frames);
  return true;
}

// Formats a number for the table and the JSON text, so 12.345 with one decimal becomes "12.3". A
// text longer than 63 characters would be cut off.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// Returns 2 for a bad argument, and 1 if the asset pack is not there, a kernel differs from its
// program or the JSON file cannot be written.
int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArguments(argc, argv, settings)) return 2;
  // The programs' files are loaded by bare names, so this must come before MakeProgramFrames.
  // Relative paths are taken from the asset folder from here on.
  if (chdir(VGA_ASSET_DIR) != 0) {
    std::fprintf(stderr, "vga_bench: no asset pack in %s (make build makes it)\n", VGA_ASSET_DIR);
    return 1;
  }
  const std::string loadBefore = LoadAverage();

  // A capacity of 1 GiB, set before anything below asks for memory: five programs' pictures and
  // the large meshes are all held at once.
  pc::heap::SetCapacity(std::size_t{1} << 30);
  // The frames set the tick count themselves and need a clock that does not run on its own.
  pc::timer::UseVirtualClock(1);
  engine::StartUp();
  display::SetMode13h();
  std::vector<std::unique_ptr<ProgramFrames>> programs = MakeProgramFrames();
  if (!CheckKernels(programs)) return 1;
  if (settings.checkOnly) return 0;

  // Room for the largest mesh: the programs' scenes only need less.
  engine::RemoveEngine();
  // Points and faces are numbered in 16 bits, so no higher limits would be of use. The scenes are
  // made only after this call, with the larger engine in place.
  engine::InstallEngine(65535, 65535);
  std::vector<std::unique_ptr<MeshScene>> scenes;
  for (const MeshSize& m : kEngineMeshes)
    scenes.push_back(std::make_unique<MeshScene>(m.ring, m.tube));
  std::vector<engine::Object3D> normalMeshes;
  for (const MeshSize& m : kNormalMeshes) normalMeshes.push_back(MakeTorusObject(m.ring, m.tube));

  for (const auto& p : programs) {
    // The lambdas hold this bare pointer, which stays valid because programs lives until main
    // returns, after the last benchmark has run.
    ProgramFrames* program = p.get();
    const auto enter = [program] { program->Enter(); };
    // These prefixes, joined with the program and kernel names, are the keys the table looks up
    // below.
    Register("frame/" + p->name, p->cycle, enter, [program](int f) { program->Frame(f); });
    Register("limit/" + p->name, p->cycle, enter, [program](int f) { program->Limit(f); });
    for (int j = 0; j < static_cast<int>(p->kernelNames.size()); ++j) {
      Register("kernel/" + p->name + "/" + p->kernelNames[j], p->cycle, enter,
               [program, j](int f) { program->Kernel(j, f); });
    }
    for (int j = 0; j < static_cast<int>(p->outsideNames.size()); ++j) {
      Register("outside/" + p->name + "/" + p->outsideNames[j], p->cycle, enter,
               [program, j](int f) { program->Outside(j, f); });
    }
  }
  for (const auto& s : scenes) {
    MeshScene* scene = s.get();
    // Named by face count, so two meshes with the same number of faces would be mixed up in the
    // timings.
    Register(
        "engine/" + std::to_string(scene->Faces()), MeshScene::kCycle, [scene] { scene->Enter(); },
        [scene](int f) { scene->Frame(f); });
  }
  for (engine::Object3D& o : normalMeshes) {
    // Points into the vector, so no mesh may be added to normalMeshes after this loop has begun.
    engine::Object3D* mesh = &o;
    // FaceHigh is the last face's index, hence the + 1. There is no cycle to go through, so every
    // step gives the same mesh to Calcnormals again.
    Register(
        "calcnormals/" + std::to_string(o.FaceHigh + 1), 1, [] {},
        [mesh](int) { engine::Calcnormals(*mesh); });
  }

  benchmark::RegisterBenchmark("recording/no sample due", ShowWithoutASampleDue)
      ->Unit(benchmark::kNanosecond)
      ->ComputeStatistics("min", Minimum);

  // The program name comes first, as in argv. Aggregates are all that Collector keeps, so the
  // single repetitions are not reported.
  std::vector<std::string> flags = {
      argv[0], settings.quick ? "--benchmark_repetitions=3" : "--benchmark_repetitions=9",
      "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true",
      settings.quick ? "--benchmark_min_time=0.02" : "--benchmark_min_time=0.1"};
  // Appended last so that a flag given by the user wins over the default of the same name.
  flags.insert(flags.end(), settings.benchmarkFlags.begin(), settings.benchmarkFlags.end());
  std::vector<char*> flagPointers;
  // The pointers lead into the strings of flags, which must not change while Initialize reads
  // them. Initialize takes out the flags it knows and lowers flagCount to match.
  for (std::string& f : flags) flagPointers.push_back(f.data());
  int flagCount = static_cast<int>(flagPointers.size());
  benchmark::Initialize(&flagCount, flagPointers.data());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  // Only the filter flag skips the whole runs; other --benchmark_ flags leave them in.
  const bool filtered =
      std::any_of(settings.benchmarkFlags.begin(), settings.benchmarkFlags.end(),
                  [](const std::string& f) { return f.starts_with("--benchmark_filter="); });
  std::vector<StartUp> startUp;
  std::vector<Recording> recording;
  if (!filtered) {
    std::fprintf(stderr, "vga_bench: start-up and recording runs\n");
    startUp = MeasureStartUp(settings.quick ? 5 : 21);
    // A failed recording costs only its own section; the timings gathered so far are still printed
    // and written.
    try {
      recording = MeasureRecording(settings.quick ? 1 : 3);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vga_bench: recording not measured: %s\n", e.what());
    }
  }
  const std::string loadAfter = LoadAverage();

  // The table, and the same figures as JSON; what did not run is left out.
  std::ostringstream table, json;
  // Starts each object of a JSON array: a line break before the first, a comma and a line break
  // before the others. The flag must be set back to true before each new array.
  const auto item = [&json](bool& first) {
    json << (first ? "\n    " : ",\n    ");
    first = false;
  };
  json << "{\n  \"load_average\": {\"before\": \"" << loadBefore << "\", \"after\": \"" << loadAfter
       << "\"},\n  \"programs\": [";
  table << "Frames: CPU time in microseconds, median (and fastest) of the repetitions; the limit "
           "is the\nframe's kernels one after another, the ratio that of the medians\n";
  table << "program        frame (fastest)    limit (fastest)  ratio  kernels\n";
  bool first = true;
  for (const auto& p : programs) {
    // Asks with contains, because the index operator would add an empty entry for a benchmark that
    // did not run.
    if (!timings.contains("frame/" + p->name) || !timings.contains("limit/" + p->name)) continue;
    const Timing frame = timings["frame/" + p->name], limit = timings["limit/" + p->name];
    // A frame of 300 us with a limit of 200 us gives 1.5: the program takes half as long again as
    // its bare loops.
    const double ratio = frame.median / limit.median;
    char line[128];
    std::snprintf(line, sizeof line, "%-11s %8.1f (%7.1f) %8.1f (%7.1f)  %5.2f ", p->name.c_str(),
                  frame.median, frame.minimum, limit.median, limit.minimum, ratio);
    table << line;
    item(first);
    json << "{\"name\": \"" << p->name << "\", \"frame_us\": " << Fixed(frame.median, 2)
         << ", \"frame_min_us\": " << Fixed(frame.minimum, 2)
         << ", \"frame_real_us\": " << Fixed(frame.realMedian, 2)
         << ", \"limit_us\": " << Fixed(limit.median, 2)
         << ", \"limit_min_us\": " << Fixed(limit.minimum, 2) << ", \"ratio\": " << Fixed(ratio, 3)
         << ", \"kernels\": {";
    for (std::size_t j = 0; j < p->kernelNames.size(); ++j) {
      // If a filter let the frame and limit through but not this kernel, the lookup gives 0.
      const double us = timings["kernel/" + p->name + "/" + p->kernelNames[j]].median;
      table << (j ? ", " : " ") << p->kernelNames[j] << " " << Fixed(us, 1);
      json << (j ? ", " : "") << "\"" << p->kernelNames[j] << "\": " << Fixed(us, 2);
    }
    json << "}, \"outside\": {";
    for (std::size_t j = 0; j < p->outsideNames.size(); ++j) {
      const double us = timings["outside/" + p->name + "/" + p->outsideNames[j]].median;
      table << (j ? ", " : "; outside the limit: ") << p->outsideNames[j] << " " << Fixed(us, 1);
      json << (j ? ", " : "") << "\"" << p->outsideNames[j] << "\": " << Fixed(us, 2);
    }
    table << "\n";
    json << "}}";
  }
  json << "\n  ],\n  \"engine\": [";
  table << "\nThe engine: the leaftorus scene with a generated torus; per face beyond a frame of "
           "no faces\n";
  table << "faces    frame us   ns per face\n";
  // The fixed cost of a frame, taken off below. It is 0 if a filter left that benchmark out, and
  // the cost per face then includes it.
  const double empty = timings["engine/1"].median;
  first = true;
  for (const auto& scene : scenes) {
    const int faces = scene->Faces();
    if (faces == 1 || !timings.contains("engine/" + std::to_string(faces))) continue;
    const double us = timings["engine/" + std::to_string(faces)].median;
    // Microseconds to nanoseconds per face: 250 us for 2000 faces, with an empty frame of 50 us,
    // gives 200 * 1000 / 2000 = 100 ns.
    const double perFace = (us - empty) * 1000 / faces;
    char line[96];
    std::snprintf(line, sizeof line, "%-7d %9.1f  %10.1f\n", faces, us, perFace);
    table << line;
    item(first);
    json << "{\"faces\": " << faces << ", \"frame_us\": " << Fixed(us, 2)
         << ", \"ns_per_face\": " << Fixed(perFace, 2) << "}";
  }
  char emptyLine[96];
  std::snprintf(emptyLine, sizeof emptyLine, "(a frame of no faces: %.1f us)\n", empty);
  table << emptyLine;
  json << "\n  ],\n  \"engine_empty_frame_us\": " << Fixed(empty, 2) << ",\n  \"calcnormals\": [";
  table << "\nCalcnormals\nfaces    ms\n";
  first = true;
  for (const engine::Object3D& mesh : normalMeshes) {
    const std::string faces = std::to_string(mesh.FaceHigh + 1);
    if (!timings.contains("calcnormals/" + faces)) continue;
    // Register times in microseconds; the table shows milliseconds.
    const double ms = timings["calcnormals/" + faces].median / 1000;
    table << faces << "    " << Fixed(ms, 2) << "\n";
    item(first);
    json << "{\"faces\": " << faces << ", \"ms\": " << Fixed(ms, 3) << "}";
  }
  json << "\n  ],\n  \"startup\": [";
  if (!startUp.empty()) {
    table << "\nStart-up: --video=none --frames=1, median of whole runs in milliseconds\n";
    table << "program      wall     cpu   cpu / nothing's\n";
  }
  first = true;
  for (const StartUp& s : startUp) {
    // Relative to the first entry, the do-nothing program, whose own line therefore shows 1.0.
    const double times = s.cpuMs / startUp.front().cpuMs;
    char line[96];
    std::snprintf(line, sizeof line, "%-11s %6.2f  %6.2f  %6.1f\n", s.program.c_str(), s.wallMs,
                  s.cpuMs, times);
    table << line;
    item(first);
    json << "{\"program\": \"" << s.program << "\", \"wall_ms\": " << Fixed(s.wallMs, 3)
         << ", \"cpu_ms\": " << Fixed(s.cpuMs, 3) << ", \"times_nothing\": " << Fixed(times, 2)
         << "}";
  }
  json << "\n  ],\n  \"recording\": [";
  if (!recording.empty()) {
    table << "\nRecording: 3 s of each program's clock at one tick a frame, whole runs with and "
             "without --record;\nwhat it adds per recorded frame (CPU of all threads, and the "
             "run's wall time), and the file per second\n";
    table << "program     format  frames  cpu ms/frame  wall ms/frame     KB/s\n";
  }
  first = true;
  for (const Recording& r : recording) {
    const auto frames = static_cast<double>(r.frames);
    // What recording adds, spread over the frames in the file: 400 ms against 100 ms with 150
    // frames is 2 ms a frame. Noise larger than that cost can make the figure negative.
    const double cpu = (r.recorded.cpuMs - r.plain.cpuMs) / frames;
    const double wall = (r.recorded.wallMs - r.plain.wallMs) / frames;
    char line[128];
    std::snprintf(line, sizeof line, "%-11s %-6s %7ju  %12.2f  %13.2f  %7.1f\n", r.program.c_str(),
                  r.format.c_str(), static_cast<std::uintmax_t>(r.frames), cpu, wall,
                  r.bytesPerSecond / 1024);
    table << line;
    item(first);
    json << "{\"program\": \"" << r.program << "\", \"format\": \"" << r.format
         << "\", \"frames\": " << r.frames << ", \"plain_cpu_ms\": " << Fixed(r.plain.cpuMs, 3)
         << ", \"recorded_cpu_ms\": " << Fixed(r.recorded.cpuMs, 3)
         << ", \"plain_wall_ms\": " << Fixed(r.plain.wallMs, 3)
         << ", \"recorded_wall_ms\": " << Fixed(r.recorded.wallMs, 3)
         << ", \"cpu_ms_per_frame\": " << Fixed(cpu, 3)
         << ", \"wall_ms_per_frame\": " << Fixed(wall, 3)
         << ", \"bytes_per_second\": " << Fixed(r.bytesPerSecond, 0) << "}";
  }
  // Has to be asked before the next line, whose index operator adds the key if it is absent and
  // would make the answer always true.
  const bool sampled = timings.contains("recording/no sample due");
  const double noSample = timings["recording/no sample due"].median;
  if (sampled) {
    table << "(a drawn frame no sample falls on: " << Fixed(noSample, 1) << " ns)\n";
  }
  json << "\n  ],\n  \"recording_no_sample_ns\": " << Fixed(noSample, 2) << "\n}\n";
  table << "\nLoad average before: " << loadBefore << ", after: " << loadAfter << " ("
        << sysconf(_SC_NPROCESSORS_ONLN) << " cores)\n";

  // Printed before the file is opened, so the table is not lost if the JSON cannot be written.
  std::cout << table.str();
  std::ofstream out(settings.json);
  out << json.str();
  if (!out) {
    std::fprintf(stderr, "vga_bench: cannot write %s\n", settings.json.c_str());
    return 1;
  }
  std::cout << "Written to " << settings.json << "\n";
  return 0;
}
