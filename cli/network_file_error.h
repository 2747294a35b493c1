#pragma once

#include <cstdio>

#include "brain/network_file.h"

namespace gaitlab {

// A damaged network file, or one of another shape, ends every program as
// the network reader always ended it: the reader's line on standard output,
// flushed, and status 1; first, a line on standard error names the file,
// which the reader's line does not.
inline constexpr int kNetworkFileStatus = 1;

inline int reportNetworkFileError(const char* program, const NetworkFileError& error) {
    if (!error.path().empty()) std::fprintf(stderr, "%s: %s:\n", program, error.path().c_str());
    std::printf("%s\n", error.what());
    std::fflush(stdout);
    return kNetworkFileStatus;
}

}  // namespace gaitlab
