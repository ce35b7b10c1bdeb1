// tritest: the test bed of the Gouraud triangle filler. Draws one shaded triangle straight into
// the visible screen with the adapter's default colours and waits for Enter; it stays in mode 13h.
#include "display/support.h"
#include "display/video.h"
#include "engine/raster.h"
#include "host/program.h"
#include "pc/keyboard.h"

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "tritest",
               .summary = "Draws one Gouraud-shaded triangle and waits for Enter.",
               .keys = "Enter  end (other keys are ignored)"});
  display::StartUp();
  display::SetMode13h();
  engine::DrawGouraudTriangle(10, 10, 100, 100, 10, 100, 0, 120, 200, display::ScreenBase);
  host::Prompt("press Enter to end");
  pc::ReadLine();
  return 0;
}
