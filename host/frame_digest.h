// --frame-digest=FILE: a line for each frame a program draws, for checking a build bit for bit
// against another (another machine, compiler or architecture, or the page in a browser), in the
// spirit of a media tool's per-frame checksums. Two runs with the same options on the virtual
// clock give the same file wherever they ran; the first line that differs says at which frame
// and clock value the builds part.
//
// The file starts with three comment lines ("#"), then one line a frame:
//
//   FRAME TICKS SHA256
//
// FRAME counts the frames drawn, 1 first; TICKS is the tick counter the frame was drawn with (on
// the virtual clock frame k of a program that zeroes the counter sees (k - 1) T); SHA256 is the
// SHA-256, in lower-case hexadecimal, of the frame's 64000 screen bytes followed by the DAC's 768
// bytes (red, green, blue of colours 0 to 255, each 0..63). A frame is what the program hands
// over to be shown: the screen at each key test, and the picture shown while it waits for Enter
// in graphics mode. The same 64768 bytes can be taken from a --screenshot (its pixel bytes, and
// each PLTE byte shifted right by 2), and `sha256sum` gives the same digest of them.
//
// Lines are written as the run goes, so a file can be read while it runs (a paused run's frames
// are all there).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/dac.h"

namespace host::digest {

// SHA-256 (FIPS 180-4), fed in pieces.
class Sha256 {
 public:
  Sha256();
  void Add(const std::uint8_t* data, std::size_t size);
  std::array<std::uint8_t, 32> Finish();

 private:
  void Block(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

// The frame's digest as the file writes it: 64 hexadecimal digits.
std::string FrameSha256(const std::uint8_t* pixels, const pc::dac::Registers& colours);

// Starts the file (its three comment lines), or says why it cannot be written.
std::optional<std::string> Open(const std::string& path, const std::string& program,
                                const std::string& version);
bool Active();
// The next frame's line.
void Write(std::uint32_t ticks, const std::uint8_t* pixels, const pc::dac::Registers& colours);
// Ends the file; false when a write failed (the message is in `error`).
bool Close(std::string& error);

}  // namespace host::digest
