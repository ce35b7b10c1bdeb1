// rotolight: light over stone. Loads the grit, light and stone pictures and the stone shade
// table, animates one step per frame until a key is waiting, and reports the frame rate.
#include <string>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/support.h"
#include "display/video.h"
#include "host/program.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/runtime.h"
#include "pc/timer.h"
#include "programs/rotolight/rotolight.h"

namespace {

constexpr const char* kShadeFile = "stein.bla";

// Fills the shade table from "stein.bla". A missing file is what a fresh folder without a
// stonetorus run looks like: the table stonetorus would have saved is built from the stone
// picture's colours instead. A file that is there but unusable is an error, not a table of
// whatever the heap held. Returns true when the table was built.
bool ObtainShadeTable(std::uint8_t* shade) {
  using rotolight::ShadeFile;
  const ShadeFile result = rotolight::ReadShadeFile(kShadeFile, shade);
  if (result == ShadeFile::Loaded) return false;
  if (result == ShadeFile::Missing) {
    shadetable::BuildShadeTable(display::PcxPalette, shade);
    return true;
  }
  display::SetTextMode();
  const std::string why =
      result == ShadeFile::TooShort ? "shorter than 16384 bytes" : "cannot be read";
  pc::console::WriteLine(pc::console::Stream::Err, pc::Locate(kShadeFile) + ": " + why);
  pc::Exit(1);
}

// What the table was built from when stein.bla was missing: stein.pcx's colours, or, when that
// picture could not be read either, the colours of the last picture that was.
std::string BuiltTableNote(const std::string& coloursFrom) {
  const std::string missing = std::string(kShadeFile) + " " + pc::NotFound(kShadeFile);
  if (coloursFrom == "stein.pcx") return missing + ": shade table built from stein.pcx";
  const std::string why = pc::WhyUnreadable("stein.pcx").value_or("");
  return missing + " and stein.pcx could not be read (" +
         (why.empty() ? pc::NotFound("stein.pcx") : why) + "): shade table built from " +
         (coloursFrom.empty() ? "black, as no picture was read" : "the colours of " + coloursFrom);
}

}  // namespace

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "rotolight",
               .summary = "A turning stone texture lit by a turning light; reports the frame "
                          "rate at the end.",
               .files = "grit.pcx  the grit added to the light (missing: drawn black)\n"
                        "32phong.pcx  the light texture (missing: drawn black)\n"
                        "stein.pcx  the stone texture and its colours (missing: black)\n"
                        "stein.bla  the shade table stonetorus writes (missing: built "
                        "from stein.pcx)",
               .keys = "any key  end",
               .exitCodes = "1  stein.bla is shorter than 16384 bytes or cannot be read"});
  display::StartUp();

  pc::heap::Block shadeBlock = pc::heap::Take(shadetable::kShadeTableBytes);
  std::uint8_t* shade = shadeBlock.data();
  display::SetMode13h();
  display::AllocBuffer(1);
  display::AllocBuffer(2);
  display::AllocBuffer(3);
  display::BigBlock light, stone;
  display::GetBigBlock(light);
  display::GetBigBlock(stone);

  // PcxPalette keeps the colours of the last picture that loaded: those of stein.pcx, unless it
  // is missing.
  std::string coloursFrom;
  const auto load = [&](const char* name, std::uint8_t* into, std::size_t size) {
    if (display::LoadPcx(name, into, size, 1)) coloursFrom = name;
  };
  load("grit.pcx", display::Buffer3.data(), display::kPictureBytes);
  display::SmoothBuffer(display::Buffer3);
  load("32phong.pcx", light.base.data(), display::kPictureBacking);
  load("stein.pcx", stone.base.data(), display::kPictureBacking);
  display::ApplyPalette();
  const bool built = ObtainShadeTable(shade);
  rotolight::BuildTables();

  display::SetTimerRate(0);
  pc::timer::SetTickCountLow(0);
  // The high word is left as it was, so the run's ticks are counted from here, in 32 bits.
  const std::uint32_t start = pc::timer::TickCount();
  rotolight::FrameCount = 0;

  do {
    rotolight::DrawFrame(light.base, stone.base, shade);
  } while (!pc::KeyPressed());

  display::SetTextMode();
  using pc::console::Stream;
  if (built) pc::console::WriteLine(Stream::Err, BuiltTableNote(coloursFrom));
  const std::uint32_t ticks = pc::timer::TickCount() - start;
  pc::console::WriteLine(Stream::Out, rotolight::FrameRateReport(rotolight::FrameCount, ticks));
  display::FreeBuffer(1);
  display::FreeBuffer(2);
  display::FreeBuffer(3);
  display::FreeBigBlock(light);
  display::FreeBigBlock(stone);
  display::SetTimerRate(0);
  pc::heap::Give(shadeBlock);
  return 0;
}
