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

// Parses the command line of `app`. Returns -1 to go on; otherwise --help was
// printed (0) or one line saying what is wrong went to standard error
// (kUsageError).
inline int parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        return reportParseError(app.get_name().c_str(), error);
    }
    return -1;
}

}  // namespace gaitlab
