#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace gaitlab {

// Doubles as C's hexadecimal float text ("%a"), which reads back to the same
// bits; the jobs, checkpoints and optimiser states that must continue a run
// exactly are written this way.
inline std::string hexText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// The whole token must be a number; throws std::invalid_argument naming
// `what` otherwise.
inline double parseHexText(const std::string& token, const char* what) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (token.empty() || end != token.c_str() + token.size()) {
        throw std::invalid_argument(std::string(what) + " has a bad number: " + token);
    }
    return value;
}

}  // namespace gaitlab
