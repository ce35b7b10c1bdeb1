// The frame digest and its SHA-256; see frame_digest.h.
#include "host/frame_digest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/vga.h"

namespace host::digest {
namespace {

// Hashes frames with SHA-256 and writes one text line per frame. Write passes the pixels and
// palette to FrameSha256, which feeds them to a fresh Sha256 object; Add cuts the input into
// 64-byte blocks for Block, and Finish pads through Add and returns the digest. The open file, its
// path, the frame count and the first failure are shared by Open, Write and Close, so one digest
// file is in progress at a time and no lock guards it.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotate(std::uint32_t x, int n) {
  // n must stay within 1 to 31: with 0 the left shift would be by 32, which is undefined for a
  // 32-bit value.
  return x >> n | x << (32 - n);
}

std::FILE* file = nullptr;
std::string filePath;
std::uint64_t frames = 0;
bool failed = false;
int failure = 0;  // errno of the first failed write

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Block(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (int i = 0; i < 16; ++i) {
    // Bytes are joined most significant first, so the digest is the same on little-endian and
    // big-endian machines.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | block[4 * i + 3];
  }
  for (int i = 16; i < 64; ++i) {
    // The shift binds tighter than ^, so the last term is a plain shift that drops bits, unlike
    // the two rotations before it.
    const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ w[i - 15] >> 3;
    const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ w[i - 2] >> 10;
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  auto [a, b, c, d, e, f, g, h] = state_;
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                             ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const std::uint32_t t2 =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
  // The block's result is added to the state it started from, modulo 2^32, so the state carries
  // over from block to block.
  for (int i = 0; i < 8; ++i) state_[i] += add[i];
}

void Sha256::Add(const std::uint8_t* data, std::size_t size) {
  total_ += size;
  while (size > 0) {
    // Whole blocks are hashed straight from the caller's memory, but only while nothing is
    // pending, or bytes would be hashed out of order. With 60 bytes pending, 10 new ones split: 4
    // complete the block and 6 wait.
    if (pendingSize_ == 0 && size >= 64) {
      Block(data);
      data += 64;
      size -= 64;
      continue;
    }
    const std::size_t take = std::min(size, 64 - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, data, take);
    pendingSize_ += take;
    data += take;
    size -= take;
    if (pendingSize_ == 64) {
      Block(pending_.data());
      pendingSize_ = 0;
    }
  }
}

// Padding changes the state, so an object gives one digest and must not be fed or finished again.
std::array<std::uint8_t, 32> Sha256::Finish() {
  // The length is taken before the padding, because Add counts the padding bytes in total_ too.
  const std::uint64_t bits = total_ * 8;
  const std::uint8_t one = 0x80, zero = 0;
  // The 0x80 byte and zeros run up to byte 56, leaving 8 for the length. After a frame's 64768
  // bytes (1012 whole blocks) that is 0x80 and 55 zeros; with 60 pending, the zeros would spill
  // into one more block.
  Add(&one, 1);
  while (pendingSize_ != 56) Add(&zero, 1);
  std::uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Add(length, 8);
  std::array<std::uint8_t, 32> digest;
  for (int i = 0; i < 32; ++i)
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

std::string FrameSha256(const std::uint8_t* pixels, const pc::dac::Registers& colours) {
  Sha256 sha;
  sha.Add(pixels, pc::vga::kPixels);
  std::array<std::uint8_t, 768> dac;
  for (int i = 0; i < 256; ++i) {
    dac[3 * i] = colours[i].red;
    dac[3 * i + 1] = colours[i].green;
    dac[3 * i + 2] = colours[i].blue;
  }
  sha.Add(dac.data(), dac.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : sha.Finish()) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::optional<std::string> Open(const std::string& path, const std::string& program,
                                const std::string& version) {
  file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    return "cannot write the frame digest " + path + ": " + std::strerror(errno);
  }
  // A line at a time, so that what is in the file is what was drawn so far.
  std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  // The path is kept for Close's message; the count and failure flag start afresh for each file.
  filePath = path;
  frames = 0;
  failed = false;
  std::fprintf(file,
               "#program: %s %s\n"
               "#frame ticks sha256\n"
               "#sha256: of the 64000 screen bytes, then the 768 DAC bytes (red, green, blue "
               "of colours 0 to 255, each 0..63)\n",
               program.c_str(), version.c_str());
  return std::nullopt;
}

bool Active() {
  return file != nullptr;
}

void Write(std::uint32_t ticks, const std::uint8_t* pixels, const pc::dac::Registers& colours) {
  if (file == nullptr) return;
  const std::string sha = FrameSha256(pixels, colours);
  // The count advances even when the write fails, and only the first failure's errno is kept for
  // Close to report.
  if (std::fprintf(file, "%llu %lu %s\n", static_cast<unsigned long long>(++frames),
                   static_cast<unsigned long>(ticks), sha.c_str()) < 0 &&
      !failed) {
    failed = true;
    failure = errno;
  }
}

bool Close(std::string& error) {
  if (file == nullptr) return true;
  // Closing flushes what is still buffered, so a write error can first show here; an earlier
  // failure keeps its own errno.
  if (std::fclose(file) != 0 && !failed) {
    failed = true;
    failure = errno;
  }
  file = nullptr;
  if (failed) error = "cannot write the frame digest " + filePath + ": " + std::strerror(failure);
  return !failed;
}

}  // namespace host::digest
