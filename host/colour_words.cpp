// The DAC's colours as true-colour words; see colour_words.h.
#include "host/colour_words.h"

namespace host {

ColourWords ToWords(const pc::dac::Registers& colours, WordOrder order) {
  const int redShift = order == WordOrder::Argb ? 16 : 0;
  const int blueShift = order == WordOrder::Argb ? 0 : 16;
  const pc::dac::Colours8 shown = pc::dac::Expanded(colours);
  ColourWords words;
  for (int i = 0; i < 256; ++i) {
    const pc::dac::Colour8 c = shown[i];
    // Each component has its own byte, so the parts never overlap: red 255, green 128, blue 0
    // gives 0xFFFF8000 as Argb and 0xFF0080FF as Abgr.
    words[i] = 0xFF000000u | static_cast<std::uint32_t>(c.red) << redShift |
               static_cast<std::uint32_t>(c.green) << 8 |
               static_cast<std::uint32_t>(c.blue) << blueShift;
  }
  return words;
}

}  // namespace host
