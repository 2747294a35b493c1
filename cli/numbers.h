#pragma once

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "io/json_field.h"

namespace gaitlab {

// Numeric options checked before they are converted, so that what reaches a
// program is in range and finite, and what does not is refused in words a
// person reads: the value as given and the bounds as written, never a bound
// printed to 309 digits or a value wrapped into range.

// A real number from `low` to `high`; NaN and the infinities are refused
// with everything else outside.
inline CLI::Validator realWithin(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            const char* start = text.c_str();
            char* end = nullptr;
            errno = 0;
            const double x = std::strtod(start, &end);
            // ERANGE: a value too small to hold came back as 0 (or a
            // denormal), which would mean "none" for many options.
            const bool whole = end != start && *end == '\0' && errno != ERANGE;
            if (whole && std::isfinite(x) && x >= low && x <= high) return "";
            return "'" + text + "' is not a number from " + writtenNumber(low) + " to " +
                   writtenNumber(high);
        },
        "", "");
}

// A whole number from `low` to `high`, written in decimal digits with an
// optional minus: never wrapped, rounded or clamped into range.
inline CLI::Validator wholeWithin(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            const char* start = text.c_str();
            char* end = nullptr;
            errno = 0;
            const long long x = std::strtoll(start, &end, 10);
            const bool digits =
                !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
            if (digits && end != start && *end == '\0' && errno == 0 && x >= low && x <= high) {
                return "";
            }
            return "'" + text + "' is not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        },
        "", "");
}

// A run seed: decimal digits alone, below 2^64.
inline CLI::Validator seedDigits() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const bool digits =
                !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            errno = 0;
            if (digits) (void)std::strtoull(text.c_str(), nullptr, 10);
            if (digits && errno == 0) return "";
            return "'" + text + "' is not a seed: a whole number from 0 to " +
                   std::to_string(std::numeric_limits<std::uint64_t>::max());
        },
        "", "");
}

}  // namespace gaitlab
