#pragma once

#include <vector>

namespace gaitlab {

// The frame just drawn into the back buffer, before it is swapped: rgb24,
// top row first (GL reads bottom-up). Needs a current GL context.
std::vector<unsigned char> readBackBufferRgb(int width, int height);

}  // namespace gaitlab
