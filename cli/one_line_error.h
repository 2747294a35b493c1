#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

namespace gaitlab {

// The programs' command-line mistakes end in one line on standard error, as
// their other errors do; CLI11's own report spans several.
inline constexpr int kUsageError = 2;

inline int reportParseError(const char* program, const CLI::ParseError& error) {
    std::string message = error.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "%s: %s (see --help)\n", program, message.c_str());
    return kUsageError;
}

}  // namespace gaitlab
