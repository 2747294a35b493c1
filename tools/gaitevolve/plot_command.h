#pragma once

#include <string>

namespace gaitlab {

// Draws best, mean and median fitness per generation from DIR/generations.csv
// into `png` (default DIR/fitness.png) with gnuplot. Returns the exit status.
int plotRun(const std::string& dir, const std::string& png);

}  // namespace gaitlab
