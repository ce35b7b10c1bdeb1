// Port dispatch to the DAC and timer models; see ports.h for the map.
#include "pc/ports.h"

#include "pc/dac.h"
#include "pc/timer.h"

namespace pc {

void OutPortB(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3C7:
      dac::ReadIndexPort(value);
      break;
    case 0x3C8:
      dac::WriteIndexPort(value);
      break;
    case 0x3C9:
      dac::WriteDataPort(value);
      break;
    case 0x40:
      timer::DataPort(value);
      break;
    case 0x43:
      timer::CommandPort(value);
      break;
    default:
      break;
  }
}

std::uint8_t InPortB(std::uint16_t port) {
  if (port == 0x3C9) return dac::ReadDataPort();
  return 0xFF;
}

}  // namespace pc
