// mesh2cof: any mesh fitted and written as a .cof object file.
//   mesh2cof IN OUT.cof [--radius=R] [--faces=N] [--for=torus]
#include "programs/mesh2cof/mesh2cof.h"

int main(int argc, char** argv) {
  return mesh2cof::Run(argc, argv);
}
