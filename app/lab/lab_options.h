#pragma once

#include "app/world_options.h"

namespace gaitlab {

// What gaitlab's command line asks for. The defaults are the lab as it has
// always been; every option only adds behaviour.
struct LabOptions {
    WorldOptions world;  // --space, --threads, --step
};

// Reads the command line. Returns -1 when the program should go on with
// `options`; otherwise --help was printed (0) or one line saying what is
// wrong went to standard error (non-zero), and the caller exits with it.
int parseLabOptions(int argc, const char* const* argv, LabOptions& options);

}  // namespace gaitlab
