#pragma once

#include <array>

namespace gaitlab {

struct BoxFace {
    std::array<float, 3> normal;
    std::array<std::array<float, 3>, 4> vertices;  // counter-clockwise seen from outside
};

// The six faces of a box of full edge lengths lx, ly, lz centred on the origin,
// in drawing order.
std::array<BoxFace, 6> boxFaces(float lx, float ly, float lz);

}  // namespace gaitlab
