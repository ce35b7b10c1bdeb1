// asc2cof: converts an ASCII triangle-mesh listing into a .cof object file.
//   asc2cof input output [d|m factor]
#include <string>
#include <vector>

#include "programs/asc2cof/converter.h"

int main(int argc, char** argv) {
  return asc2cof::Run(std::vector<std::string>(argv + 1, argv + argc));
}
