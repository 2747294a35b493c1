#pragma once

#include <ode/ode.h>

#include <array>

namespace gaitlab {

// The body's rotation as a column-major 4x4 GL matrix without translation.
std::array<double, 16> rotationMatrix(dBodyID body);

// Pushes the modelview matrix and moves it to the body's position and
// orientation; the caller draws in body coordinates, then pops.
void pushBodyTransform(dBodyID body);

}  // namespace gaitlab
