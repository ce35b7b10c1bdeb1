// lens: shows "anyh.pcx", waits for Enter, then dissolves it into a glow of "lens1_.pcx" spots
// along a sweep timed by the raised tick rate, until a key is waiting.
#include "display/pcx.h"
#include "display/support.h"
#include "display/video.h"
#include "host/program.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "programs/lens/lens.h"

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "lens",
               .summary = "Shows a picture and waits for Enter, then dissolves it into a glow "
                          "of lens spots.",
               .files = "anyh.pcx  the picture (missing: drawn black)\n"
                        "lens1_.pcx  the lens spot and the colours of the glow",
               .keys = "Enter  start the glow\n"
                       "any key  end, once the glow has started"});
  display::StartUp();

  display::AllocBuffer(1);  // the glow
  display::AllocBuffer(2);  // the picture
  display::SmallBlock lensImage;
  display::GetSmallBlock(lensImage);
  display::SetTimerRate(30);
  display::SetMode13h();
  display::LoadPcx("anyh.pcx", display::Buffer2.data(), display::kPictureBytes, 0,
                   display::PcxHeader::IntoDestination);
  display::CopyBuffer(display::Buffer2, display::ScreenBase);
  host::Prompt("press Enter to start the glow");
  pc::ReadLine();
  host::Prompt("press any key to end");
  display::LoadPcx("lens1_.pcx", lensImage.base, lens::kLensBytes, 0,
                   display::PcxHeader::IntoDestination);
  display::ApplyPalette();
  pc::timer::SetTickCountLow(0);
  pc::timer::SetTickCountHigh(0);
  display::FillBuffer(display::Buffer1, 0);

  const lens::LensImage image(lensImage.base, lens::kLensBytes);
  do {
    lens::DrawFrame(display::Buffer2, image, display::Buffer1, display::ScreenBase);
  } while (!pc::KeyPressed());

  display::FreeSmallBlock(lensImage);
  display::FreeBuffer(1);
  display::FreeBuffer(2);
  display::SetTextMode();
  display::SetTimerRate(0);  // leave the PC's clock at its default rate
  return 0;
}
