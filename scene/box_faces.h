#pragma once

#include <array>

namespace gaitlab {

struct BoxFace {
    std::array<float, 3> normal;
    std::array<std::array<float, 3>, 4> vertices;  // counter-clockwise seen from outside
};

// The six faces of a box of full edge lengths lx, ly, lz centred on the origin,
// in drawing order. Kept apart from the GL calls so the geometry can be checked
// without a display.
std::array<BoxFace, 6> boxFaces(float lx, float ly, float lz);

// Issues the six faces as one GL_QUADS block: a normal and four vertices each.
void drawBoxFaces(float lx, float ly, float lz);

}  // namespace gaitlab
