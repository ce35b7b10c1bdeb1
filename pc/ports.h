// The PC's I/O ports as far as the suite uses them. Writes and reads go to small hardware models:
//
//   port 3C7h  DAC read index (write)           port 40h  timer channel 0 data (write)
//   port 3C8h  DAC write index (write)          port 43h  timer mode/command (write)
//   port 3C9h  DAC data, three 6-bit components per entry, red first (read and write)
//
// Any other port is ignored on write and reads as FFh, as an empty bus would.
#pragma once

#include <cstdint>

namespace pc {

void OutPortB(std::uint16_t port, std::uint8_t value);
std::uint8_t InPortB(std::uint16_t port);

}  // namespace pc
