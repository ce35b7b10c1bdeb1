// tunnel: the stone texture "x_stein.pcx" on a rippling tunnel around the screen centre, timed
// by the tick counter at the raised rate, until a key is waiting.
#include "display/pcx.h"
#include "display/support.h"
#include "display/video.h"
#include "host/program.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "programs/tunnel/tunnel.h"

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "tunnel",
               .summary = "A stone texture on a rippling tunnel.",
               .files = "x_stein.pcx  the stone texture (missing: drawn black)",
               .keys = "any key  end"});
  display::StartUp();

  display::SetMode13h();
  display::BigBlock stone, angleMap;
  display::GetBigBlock(stone);
  display::LoadPcx("x_stein.pcx", stone.base.data(), display::kPictureBacking, 0);
  display::ApplyPalette();
  // Both frame buffers and the angle-map block are backed by 65536 bytes that are 0 past
  // offset 63999, which is what the composition reads for pixels near the screen's ends.
  display::AllocBuffer(1);
  display::AllocBuffer(2);
  display::GetBigBlock(angleMap);
  tunnel::Twist = 0;
  tunnel::MakeAngleMap(160, 100, angleMap.base, 1);
  tunnel::MakeDepthMap(160, 100, display::Buffer2, 6000);
  tunnel::MakeRadiusMap(160, 100, display::Buffer1);
  pc::timer::SetTickCount(0);
  display::SetTimerRate(50);

  do {
    tunnel::UpdateWaves();
    tunnel::ComposeTunnel(display::ScreenBase, display::Buffer1, display::Buffer2, angleMap.base,
                          stone.base);
  } while (!pc::KeyPressed());

  display::FreeBuffer(1);
  display::FreeBuffer(2);
  display::FreeBigBlock(stone);
  display::FreeBigBlock(angleMap);
  display::SetTextMode();
  display::SetTimerRate(0);  // leave the PC's clock at its default rate
  return 0;
}
