#pragma once

#include "app/world_options.h"

namespace gaitlab {

// What gaitbench's command line asks for; the defaults are the bench as it
// has always been.
struct BenchOptions {
    WorldOptions world;  // --space, --threads, --step
};

// Reads the command line. Returns -1 when the program should go on with
// `options`; otherwise --help was printed (0) or one line saying what is
// wrong went to standard error (non-zero), and the caller exits with it.
int parseBenchOptions(int argc, const char* const* argv, BenchOptions& options);

}  // namespace gaitlab
