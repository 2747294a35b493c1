#pragma once

namespace gaitlab {

// A position in world units, passed and returned by value.
struct Vec3d {
    double x;
    double y;
    double z;
};

}  // namespace gaitlab
