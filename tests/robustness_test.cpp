// Hostile input: pictures, object files, listings and asset folders a user may hand the programs.
// Every case must end in a sound result or a clear stop (a run-time error or a fatal message with
// its exit code), never a crash, a hang or a sanitizer report. Cases that stop the program run in
// a forked child whose exit code and standard error are checked; a child that outlives its time
// is a hang.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/pcx.h"
#include "display/video.h"
#include "engine/addobject.h"
#include "engine/frame.h"
#include "engine/normals.h"
#include "engine/objects.h"
#include "engine/sort.h"
#include "engine/state.h"
#include "pc/heap.h"
#include "programs/asc2cof/converter.h"
#include "tests/support/asset_files.h"
#include "tests/support/pictures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;

struct ChildResult {
  int exitCode = -1;  // 128 + signal when killed; -1 when it did not end in time
  std::string err;
};

bool SanitizerSpoke(const std::string& err) {
  return err.find("runtime error") != std::string::npos ||
         err.find("AddressSanitizer") != std::string::npos;
}

// Runs `body` in a forked child (exit code 0 when it returns) with its standard error captured.
ChildResult InChild(const std::function<void()>& body, double seconds = 5) {
  std::fflush(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    ::dup2(pipeFds[1], STDERR_FILENO);
    body();
    std::fflush(nullptr);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ::close(pipeFds[0]);
      return result;  // a hang
    }
    char buffer[4096];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void ExpectStop(const ChildResult& r, int code, const std::string& message) {
  EXPECT_FALSE(SanitizerSpoke(r.err)) << r.err;
  EXPECT_EQ(r.exitCode, code) << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
}

// A well-formed 256-colour PCX of width x height with runs and singles, as a user's paint
// program writes it.
Bytes PcxPicture(int width, int height) {
  Bytes file(128, 0);
  file[0] = 0x0A, file[1] = 5, file[2] = 1, file[3] = 8;
  file[8] = static_cast<std::uint8_t>(width - 1),
  file[9] = static_cast<std::uint8_t>((width - 1) >> 8);
  file[10] = static_cast<std::uint8_t>(height - 1),
  file[11] = static_cast<std::uint8_t>((height - 1) >> 8);
  file[65] = 1, file[66] = static_cast<std::uint8_t>(width),
  file[67] = static_cast<std::uint8_t>(width >> 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 16) {
      if ((x / 16 + y) % 2 == 0) {
        file.push_back(0xC0 | 16), file.push_back(static_cast<std::uint8_t>(y));
      } else {
        for (int k = 0; k < 16; ++k) file.push_back(static_cast<std::uint8_t>((x + k) & 0x3F));
      }
    }
  }
  file.push_back(0x0C);
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<std::uint8_t>(i));
  return file;
}

// ---- LoadPcx ---------------------------------------------------------------------------------

class PcxRobustness : public testing::Test {
 protected:
  std::string Write(const Bytes& bytes, const std::string& name = "p.pcx") {
    const std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  TempDir dir_;
};

// Lengths of a 64x48 picture cut short, around the header, the palette and the whole file: too
// short for header and palette is run-time error 100 (a sample of those, each in a child); every
// longer length up to 1200 loads.
TEST_F(PcxRobustness, EveryTruncationStopsWithReadErrorOrLoads) {
  const Bytes whole = PcxPicture(64, 48);
  ASSERT_GT(whole.size(), 1200u);
  const auto header = [](std::size_t length) {
    return length % 2 ? display::PcxHeader::IntoDestination : display::PcxHeader::Discard;
  };
  std::vector<std::size_t> shortLengths = {0, 1, 2, 3, 4, 126, 127, 128, 129, 130, 768, 769, 770};
  for (std::size_t length = 890; length < 897; ++length) shortLengths.push_back(length);
  for (std::size_t length = 50; length < 890; length += 50) shortLengths.push_back(length);
  for (const std::size_t length : shortLengths) {
    SCOPED_TRACE(length);
    const std::string path = Write(Bytes(whole.begin(), whole.begin() + length));
    const ChildResult r = InChild([&] {
      Bytes block(3072);
      display::LoadPcx(path, block.data(), block.size(), 0, header(length));
    });
    ExpectStop(r, 100, "Runtime error 100");
  }
  for (std::size_t length = 897; length <= 1200; ++length) {
    SCOPED_TRACE(length);
    const std::string path = Write(Bytes(whole.begin(), whole.begin() + length));
    Bytes block(3072);
    display::LoadPcx(path, block.data(), block.size(), 0, header(length));
    EXPECT_EQ(display::PcxPalette[767], whole[length - 1] >> 2);
  }
}

// The header is never interpreted, so files claiming another format, and run data that
// overflows any block, decode into the block and drop the rest.
TEST_F(PcxRobustness, HostileHeadersAndOverflowingRunsStayInTheBlock) {
  struct Case {
    const char* what;
    std::size_t blockBytes;
    display::PcxHeader header;
  };
  constexpr Case kCases[] = {
      {"3072-byte block", 3072, display::PcxHeader::Discard},
      {"header into a 3072-byte block", 3072, display::PcxHeader::IntoDestination},
      {"header into a 100-byte block", 100, display::PcxHeader::IntoDestination},
      {"header into an empty block", 0, display::PcxHeader::IntoDestination},
  };
  Bytes other = PcxPicture(320, 200);
  other[0] = 'B', other[1] = 'M', other[2] = 0, other[3] = 1, other[65] = 4;  // a bitmap, 4 planes
  // A megabyte of the longest runs: far more than any block, and past the 16-bit offset.
  Bytes runs(1u << 20, 0xFF);
  runs.insert(runs.end(), 769, 0x0C);
  for (const Case& c : kCases) {
    for (const Bytes* file : {&other, &runs}) {
      SCOPED_TRACE(std::string(c.what) + (file == &runs ? ", 1 MB of runs" : ", other format"));
      const std::string path = Write(*file);
      Bytes block(c.blockBytes, 0x55);
      display::LoadPcx(path, block.data(), block.size(), 0, c.header);
      if (file == &runs && c.blockBytes > 0) {
        EXPECT_EQ(block.back(), 0xFF);
      }
      EXPECT_EQ(display::PcxPalette[767], file->back() >> 2);
    }
  }
}

// A folder, a named pipe with no writer and (for users other than root) a file nobody may read
// are not pictures a loader can read: they load nothing, at once.
TEST_F(PcxRobustness, NamesThatAreNoReadableFileLoadNothing) {
  std::filesystem::create_directory(dir_.File("folder.pcx"));
  ASSERT_EQ(::mkfifo(dir_.File("pipe.pcx").c_str(), 0644), 0);
  std::vector<std::string> names = {"folder.pcx", "pipe.pcx"};
  if (::geteuid() != 0) {
    Write(PcxPicture(64, 48), "locked.pcx");
    ::chmod(dir_.File("locked.pcx").c_str(), 0);
    names.push_back("locked.pcx");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = dir_.File(name);
    const ChildResult r = InChild(
        [&] {
          Bytes block(3072, 0x55);
          display::LoadPcx(path, block.data(), block.size(), 0);
          if (block != Bytes(3072, 0x55)) std::_Exit(9);
        },
        2);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

// The format as the loader reads it, written out plainly: the stream is the bytes between the
// 128-byte header and the 769-byte trailer; a byte of 0C0h or more is a run of (byte - 0C0h)
// copies of the byte after it (a run byte with nothing after it is dropped), any other byte is
// itself; the n-th byte decoded lands at offset n mod 65536 and is kept only inside the block.
// Taken into the destination, the header fills the block's first 128 bytes before the stream.
// One quirk of reading the stream in chunks of 1000 bytes: a run of 0 (byte 0C0h) that ends a
// chunk leaves no run pending, so the byte after it starts the next chunk as a byte of its own.
Bytes DecodedPlainly(const Bytes& file, Bytes block, display::PcxHeader header) {
  if (header == display::PcxHeader::IntoDestination) {
    std::copy_n(file.begin(), std::min<std::size_t>(128, block.size()), block.begin());
  }
  const std::size_t end = file.size() - 769;
  std::uint16_t at = 0;
  for (std::size_t i = 128; i < end;) {
    const std::uint8_t b = file[i++];
    unsigned count = 1;
    std::uint8_t value = b;
    if (b >= 0xC0) {
      if (i == end) break;
      count = b - 0xC0u;
      if (count == 0 && (i - 128) % 1000 == 0) continue;
      value = file[i++];
    }
    for (unsigned k = 0; k < count; ++k, ++at) {
      if (at < block.size()) block[at] = value;
    }
  }
  return block;
}

// Seeded random files, of every kind of byte and length from just big enough to a few KB, into
// a 3072-byte block and a 64000-byte picture. What must hold: the block holds the plain decoding
// above; the guard bytes on either side of it are untouched; PcxPalette is the file's last 768
// bytes scaled to 6 bits; the DAC is blacked out when asked (blackout 1) and left alone
// otherwise; the heap gets back what the loader took. AddressSanitizer watches every write too.
TEST_F(PcxRobustness, RandomFilesDecodeWithinTheirBlocks) {
  constexpr std::size_t kGuard = 256;
  constexpr std::uint8_t kGuardByte = 0xA5;
  std::mt19937 random(20240601);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const std::size_t length = 897 + random() % 4000;
    Bytes file(length);
    const unsigned runShare = random() % 256;  // how many bytes are run bytes
    for (auto& b : file) {
      b = static_cast<std::uint8_t>(random());
      if (random() % 256 < runShare) b |= 0xC0;
    }
    const std::string path = Write(file);
    const std::size_t blockBytes = i % 2 ? 3072 : 64000;
    const auto header =
        i % 4 < 2 ? display::PcxHeader::Discard : display::PcxHeader::IntoDestination;
    const auto blackout = static_cast<std::uint8_t>(i % 3);

    Bytes memory(kGuard + blockBytes + kGuard, kGuardByte);  // the block between two guards
    for (int c = 0; c < 256; ++c) {
      const auto v = static_cast<std::uint8_t>(c);
      display::SetDacColor(v, v & 63, (v * 3) & 63, (v * 7 + i) & 63);
    }
    display::Palette dacBefore, dacAfter;
    display::ReadDacPalette(dacBefore);
    const std::size_t heapFree = pc::heap::FreeBytes();

    ASSERT_TRUE(display::LoadPcx(path, memory.data() + kGuard, blockBytes, blackout, header));

    const Bytes block(memory.begin() + kGuard, memory.end() - kGuard);
    ASSERT_EQ(block, DecodedPlainly(file, Bytes(blockBytes, kGuardByte), header));
    for (std::size_t k = 0; k < kGuard; ++k) {
      ASSERT_EQ(memory[k], kGuardByte) << k << " bytes before the block";
      ASSERT_EQ(memory[kGuard + blockBytes + k], kGuardByte) << k << " bytes past the block";
    }
    for (std::size_t k = 0; k < 768; ++k) {
      ASSERT_EQ(display::PcxPalette[k], file[length - 768 + k] >> 2) << "palette byte " << k;
    }
    display::ReadDacPalette(dacAfter);
    EXPECT_EQ(dacAfter, blackout == 1 ? display::Palette{} : dacBefore);
    EXPECT_EQ(pc::heap::FreeBytes(), heapFree);
  }
}

// ---- LoadObject ------------------------------------------------------------------------------

Bytes Words(std::initializer_list<unsigned> words) {
  Bytes bytes;
  for (unsigned w : words) testing_support::AppendWord(bytes, w);
  return bytes;
}

TEST(ObjectRobustness, ShortAndLyingFilesStopWithTheirMessage) {
  struct Case {
    const char* what;
    Bytes file;
    bool memoryCheck;
    std::size_t heap;
    int code;
    const char* message;
  };
  const Case kCases[] = {
      {"empty", {}, false, pc::heap::kDefaultCapacity, 100, "Runtime error 100"},
      {"three bytes", {1, 0, 1}, false, pc::heap::kDefaultCapacity, 100, "Runtime error 100"},
      {"65535 points and faces announced, none there", Words({65535, 65535}), false,
       pc::heap::kDefaultCapacity, 100, "Runtime error 100"},
      {"the same with the memory check", Words({65535, 65535}), true, pc::heap::kDefaultCapacity,
       100, "Runtime error 100"},
      {"65535 faces announced, one there", Words({0, 65535, 1, 2, 3, 0, 0, 0}), false,
       pc::heap::kDefaultCapacity, 100, "Runtime error 100"},
      {"a small heap with the memory check", Words({65535, 65535}), true, 100000, 1, ""},
      {"a small heap without it", Words({65535, 65535}), false, 100000, 203, "Runtime error 203"},
      {"a face naming the point past the last", Words({0, 0, 5, 5, 5, 0, 0, 1}), false,
       pc::heap::kDefaultCapacity, 1, "Mega fatal error"},
      {"a face naming point 65535", Words({1, 0, 5, 5, 5, 6, 6, 6, 65535, 0, 1}), false,
       pc::heap::kDefaultCapacity, 1, "Mega fatal error"},
  };
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("o.cof");
    WriteBytes(path, c.file);
    const ChildResult r = InChild([&] {
      engine::StartUp();
      pc::heap::SetCapacity(c.heap);
      engine::MemoryCheck = c.memoryCheck;
      engine::Object3D object;
      engine::LoadObject(path, object);
    });
    ExpectStop(r, c.code, c.message);
  }
}

// Meshes that are valid but extreme: coordinates at the ends of 16 bits, degenerate faces, all
// points equal. Normals, ADDOBJECT, the sort and the drawing must stay defined (UBSan) and in
// bounds (ASan), and every face normal is a short vector.
TEST(ObjectRobustness, ExtremeMeshesGoThroughTheWholeFrame) {
  using testing_support::MeshFace;
  using testing_support::MeshPoint;
  struct Case {
    const char* what;
    std::vector<MeshPoint> points;
    std::vector<MeshFace> faces;
  };
  const Case kCases[] = {
      {"corners at the ends of 16 bits",
       {{-32768, -32768, -32768},
        {32767, -32768, 32767},
        {-32768, 32767, 32767},
        {32767, 32767, -32768}},
       {{0, 1, 2}, {1, 2, 3}, {3, 2, 0}, {0, 3, 1}}},
      {"a right triangle of legs 32512",
       {{0, 32512, 0}, {0, 0, 32512}, {0, 0, 0}},
       {{0, 1, 2}, {2, 1, 0}}},
      {"legs of 32767 on every axis",
       {{32767, 0, 0}, {0, 32767, 0}, {0, 0, 32767}, {-32768, -32768, -32768}},
       {{0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 1}}},
      {"all points equal",
       {{500, -500, 500}, {500, -500, 500}, {500, -500, 500}},
       {{0, 1, 2}, {2, 1, 0}}},
      {"degenerate faces",
       {{0, 0, 0}, {10, 10, 10}, {20, 20, 20}},
       {{0, 0, 0}, {0, 1, 2}, {1, 1, 2}}},
  };
  Bytes source(65536, 7), target(65536, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    engine::StartUp();
    engine::InstallEngine(100, 100);
    {
      testing_support::TestMesh mesh(c.points, c.faces);
      engine::Calcnormals(mesh.object);
      for (std::size_t f = 0; f < c.faces.size(); ++f) {
        for (const std::uint16_t* list :
             {engine::FaceA.data(), engine::FaceB.data(), engine::FaceC.data()}) {
          const auto component = static_cast<std::int16_t>(list[f]);
          EXPECT_LE(component, 127) << "face " << f;
          EXPECT_GE(component, -127) << "face " << f;
        }
      }
      for (std::int16_t distance : {std::int16_t{-3}, std::int16_t{-200}, std::int16_t{-32768}}) {
        for (engine::ObjectKind kind :
             {engine::ObjectKind::Outline, engine::ObjectKind::ViewerMapped,
              engine::ObjectKind::ObjectMapped}) {
          engine::NewFrame();
          engine::ADDOBJECT(mesh.object, 1000, 20000, 60000, 5, 160, 100, distance, kind,
                            PictureOf(source), PictureOf(target));
          engine::SortFaces();
          engine::DrawFrame();
        }
      }
    }
    engine::RemoveEngine();
  }
}

// ---- asc2cof ---------------------------------------------------------------------------------

class ListingRobustness : public testing::Test {
 protected:
  // Converts `listing`: 0 with a .cof that holds at least the announced points and faces, or 1
  // with one line of message and no file. Before either may come the lines that report texts
  // that are no number (written as 0).
  void ExpectSoundConversion(const std::string& listing) {
    WriteBytes(dir_.File("in.asc"), Bytes(listing.begin(), listing.end()));
    ::unlink(dir_.File("out.cof").c_str());
    testing::internal::CaptureStderr();
    const int code = asc2cof::Run({dir_.File("in.asc"), dir_.File("out.cof")});
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < err.size();) {
      const std::size_t end = err.find('\n', at);
      ASSERT_NE(end, std::string::npos) << "every message ends its line: " << err;
      lines.push_back(err.substr(at, end - at));
      at = end + 1;
    }
    if (code != 0) {
      EXPECT_EQ(code, 1);
      ASSERT_FALSE(lines.empty());
      lines.pop_back();  // the message
      EXPECT_FALSE(std::filesystem::exists(dir_.File("out.cof")));
    } else {
      const Bytes out = ReadBytes(dir_.File("out.cof"));
      ASSERT_GE(out.size(), 4u);
      EXPECT_EQ(out.size() % 6, 4u);
      const unsigned points = (out[0] | out[1] << 8) + 1u, faces = (out[2] | out[3] << 8) + 1u;
      EXPECT_GE(out.size(), 4 + 6u * (points + faces));
    }
    for (const std::string& line : lines) {
      const bool reported = line.starts_with("Line ") &&
                            line.find(": not a number, written as 0: ") != std::string::npos;
      EXPECT_TRUE(reported || line.starts_with("... and ")) << line;
    }
  }
  TempDir dir_;
};

TEST_F(ListingRobustness, AdversarialLines) {
  const std::string nul("\0", 1);
  const std::string kCases[] = {
      "",
      "Tri",
      "Tri-mesh Vertices 8 Faces 12\n",  // a header with no colon
      "Tri-mesh, Vertices: 1 Faces: 1\nVertex 0: X:1 Y:2 Z:3\nFace 0: A:0 B:0 C:0",  // no line end
      "Tri-mesh, Vertices: 1 Faces: 1\n" + std::string(100000, 'V') + "\n",
      "Tri-mesh, Vertices: 1 Faces: 1\nVertex 0: X:" + std::string(5000, '9') + " Y:1 Z:1\n",
      "Tri-mesh, Vertices: 1 Faces: 1\nX:\nX:\nVertex X:\nVertex X:Y:Z:\nFace A:B:C:\n",
      "Tri-mesh, Vertices: 1 Faces: 1\nVertex 0: X:12345678901234567890 Y:-99999999999999999999 "
      "Z:$ \n",
      "Tri-mesh, Vertices: 1 Faces: 1\nVertex 0: X:$ Y:$$ Z:-$\nFace 0: A:$ B:$FFFFFFFFF C:+\n",
      "Tri-mesh, Vertices: " + nul + "1 Faces: 1\nVertex" + nul + " 0: X:1" + nul + " Y:2 Z:3\n" +
          nul + nul + "\n",
      "\x1a"
      "Tri-mesh, Vertices: 1 Faces: 1\n",
      "\r\r\r\n\n\rTri:" + std::string(300, ':') + "\rFace" + std::string(300, ' ') + "\r",
  };
  for (const std::string& listing : kCases) {
    SCOPED_TRACE(listing.substr(0, 60));
    ExpectSoundConversion(listing);
  }
}

TEST_F(ListingRobustness, RandomListings) {
  std::mt19937 random(777);
  const std::string pieces[] = {"Tri-mesh, Vertices: ",
                                "Vertex ",
                                "Face ",
                                "X:",
                                "Y:",
                                "Z:",
                                "A:",
                                "B:",
                                "C:",
                                " ",
                                "-",
                                "+",
                                "$",
                                ".",
                                "\r\n",
                                "\n",
                                "\r",
                                std::string("\0", 1),
                                "\x1a",
                                "12",
                                "99999999999",
                                "ff",
                                "l"};
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    std::string listing;
    const int count = static_cast<int>(random() % 200);
    for (int k = 0; k < count; ++k) {
      if (random() % 8 == 0) {
        listing += static_cast<char>(random());
      } else {
        listing += pieces[random() % std::size(pieces)];
      }
    }
    ExpectSoundConversion(listing);
  }
}

// ---- inputs of any size ----------------------------------------------------------------------

// A program's peak memory must not grow with its input: the run on a huge input may take at most
// this much more than the run on a small one.
constexpr long kMemoryAllowanceKb = 8 * 1024;

// A run of a built program, with its peak memory in KiB.
struct MeasuredRun {
  RunResult result;
  long peakKb = 0;
};
MeasuredRun RunMeasured(const std::string& program, const std::vector<std::string>& args,
                        const TempDir& dir, const std::string& input = "") {
  std::vector<std::string> all{dir.File("peak.txt"), BinPath(program)};
  all.insert(all.end(), args.begin(), args.end());
  MeasuredRun run{RunProgram("peak_memory", all, dir.Path().string(), input)};
  const Bytes peak = ReadBytes(dir.File("peak.txt"));
  run.peakKb = std::atol(std::string(peak.begin(), peak.end()).c_str());
  return run;
}

TEST(HugeInputs, AListingOfAnySizeIsConvertedInBoundedMemory) {
  const std::string mesh =
      "Tri-mesh, Vertices: 2 Faces: 1\r\nV X:1 Y:2 Z:3\r\nV X:4 Y:5 Z:6\r\nF A:0 B:1 C:1 \r\n";
  // 40 MB of lines the converter skips, and one line of 8 MB.
  std::string huge = mesh;
  const std::string skipped = "Smoothing:  1 " + std::string(85, '.') + "\r\n";
  while (huge.size() < (40u << 20)) huge += skipped;
  huge += "Page " + std::string(8u << 20, 'x') + "\r\n";
  TempDir dir;
  WriteBytes(dir.File("small.asc"), Bytes(mesh.begin(), mesh.end()));
  WriteBytes(dir.File("huge.asc"), Bytes(huge.begin(), huge.end()));
  huge.clear();
  const MeasuredRun small = RunMeasured("asc2cof", {"small.asc", "small.cof"}, dir);
  const MeasuredRun big = RunMeasured("asc2cof", {"huge.asc", "huge.cof"}, dir);
  ASSERT_EQ(small.result.exitCode, 0) << small.result.err;
  ASSERT_EQ(big.result.exitCode, 0) << big.result.err;
  EXPECT_EQ(ReadBytes(dir.File("huge.cof")), ReadBytes(dir.File("small.cof")));
  EXPECT_LT(big.peakKb - small.peakKb, kMemoryAllowanceKb)
      << small.peakKb << " KiB for the small listing, " << big.peakKb << " KiB for the huge one";
}

TEST(HugeInputs, AHugeLineOnStandardInputIsReadInBoundedMemory) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const Case kCases[] = {{"tritest", {"--video=none"}}, {"lens", {"--video=none", "--frames=2"}}};
  const std::string hugeLine = std::string(24u << 20, 'x') + "\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    const MeasuredRun small = RunMeasured(c.program, c.args, dir, "\n");
    const MeasuredRun big = RunMeasured(c.program, c.args, dir, hugeLine);
    ASSERT_EQ(small.result.exitCode, 0) << small.result.err;
    ASSERT_EQ(big.result.exitCode, 0) << big.result.err;
    EXPECT_LT(big.peakKb - small.peakKb, kMemoryAllowanceKb)
        << small.peakKb << " KiB for an empty line, " << big.peakKb << " KiB for a line of 24 MiB";
  }
}

// ---- the programs with odd files in their folder ---------------------------------------------

Bytes CofOf(unsigned pointHigh, unsigned faceHigh) {
  Bytes bytes;
  testing_support::AppendWord(bytes, pointHigh);
  testing_support::AppendWord(bytes, faceHigh);
  for (unsigned i = 0; i <= pointHigh; ++i)
    testing_support::AppendWord(bytes, i), testing_support::AppendWord(bytes, i * 3),
        testing_support::AppendWord(bytes, 7);
  for (unsigned f = 0; f <= faceHigh; ++f)
    testing_support::AppendWord(bytes, f % (pointHigh + 1)), testing_support::AppendWord(bytes, 0),
        testing_support::AppendWord(bytes, 1);
  return bytes;
}

TEST(ProgramsWithOddAssets, EndWithADefinedCodeAndMessage) {
  struct Case {
    const char* program;
    std::vector<std::string> assets;
    const char* file;
    Bytes content;
    int code;
    const char* message;  // on standard error; "" for a normal run
  };
  const std::vector<std::string> torus = {"torus.cof", "leaves.pcx", "fargetab.bla"};
  const std::vector<std::string> roto = {"grit.pcx", "32phong.pcx", "stein.pcx", "stein.bla"};
  const std::vector<std::string> lens = {"anyh.pcx", "lens1_.pcx"};
  const Case kCases[] = {
      {"leaftorus", torus, "torus.cof", CofOf(100, 2001), 1, "Not enough -Engine *FACES*-"},
      {"leaftorus", torus, "torus.cof", CofOf(1001, 10), 1, "Not enough -Engine *POINTS*-"},
      {"leaftorus", torus, "torus.cof", {1, 0, 1}, 100, "torus.cof"},
      {"leaftorus", torus, "leaves.pcx", PcxPicture(320, 200), 0, ""},
      {"stonetorus", {"torus.cof", "stein.pcx"}, "stein.pcx", PcxPicture(64, 48), 0, ""},
      {"rotolight", roto, "stein.bla", {}, 1, "stein.bla: shorter than 16384 bytes"},
      {"rotolight", roto, "32phong.pcx", PcxPicture(320, 200), 0, ""},
      {"lens", lens, "anyh.pcx", Bytes(897, 0), 0, ""},
      {"lens", lens, "anyh.pcx", Bytes(10, 0), 100, "anyh.pcx"},
      {"lens", lens, "lens1_.pcx", PcxPicture(320, 200), 0, ""},
      {"tunnel", {"x_stein.pcx"}, "x_stein.pcx", Bytes(5000, 0xFF), 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " with an odd " + c.file);
    TempDir dir;
    const auto missing = CopyAssets(dir, c.assets);
    if (!missing.empty()) GTEST_SKIP() << MissingAssetsReason(missing);
    WriteBytes(dir.File(c.file), c.content);
    const RunResult r = RunProgram(c.program, {"--video=none", "--frames=3", "--ticks-per-frame=5"},
                                   dir.Path().string(), "\n");
    EXPECT_FALSE(SanitizerSpoke(r.err)) << r.err;
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    if (c.code != 0) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
}

}  // namespace
