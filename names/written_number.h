#pragma once

#include <cstdio>
#include <string>

namespace gaitlab {

// A bound as a person writes it ("0.1", "3600", "1e-06"): every range
// message, of an option or of run.json, writes its bounds so.
inline std::string writtenNumber(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", x);
    return text;
}

}  // namespace gaitlab
