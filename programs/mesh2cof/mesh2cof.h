// mesh2cof: any mesh the import reads, fitted and written as a .cof object file that the engine
// loads (the torus programs show it in place of torus.cof). The routine is here so tests can run
// it in process.
#pragma once

#include <string>

namespace mesh2cof {

// The whole program over argv; messages to standard error, the summary to standard output.
// Returns the exit code: 0 written, 1 the mesh or the output failed, 2 a bad command line.
int Run(int argc, char** argv);

}  // namespace mesh2cof
