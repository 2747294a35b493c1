/*
 * Works out a box's corners and outward normals from its edge lengths.
 */
#include "scene/box_faces.h"

namespace gaitlab {

std::array<BoxFace, 6> boxFaces(float lx, float ly, float lz) {
    // Lengths 2, 5 and 3 put the corners at ±1, ±2.5 and ±1.5.
    const float hx = lx / 2, hy = ly / 2, hz = lz / 2;
    // Corner order sets the winding: the first face goes +y, then -z, whose cross product points
    // along its normal, -x.
    return {{
        {{-1, 0, 0}, {{{-hx, -hy, +hz}, {-hx, +hy, +hz}, {-hx, +hy, -hz}, {-hx, -hy, -hz}}}},
        {{0, 0, -1}, {{{-hx, -hy, -hz}, {-hx, +hy, -hz}, {+hx, +hy, -hz}, {+hx, -hy, -hz}}}},
        {{+1, 0, 0}, {{{+hx, -hy, -hz}, {+hx, +hy, -hz}, {+hx, +hy, +hz}, {+hx, -hy, +hz}}}},
        {{0, 0, +1}, {{{+hx, -hy, +hz}, {+hx, +hy, +hz}, {-hx, +hy, +hz}, {-hx, -hy, +hz}}}},
        {{0, +1, 0}, {{{+hx, +hy, +hz}, {+hx, +hy, -hz}, {-hx, +hy, -hz}, {-hx, +hy, +hz}}}},
        {{0, -1, 0}, {{{-hx, -hy, +hz}, {-hx, -hy, -hz}, {+hx, -hy, -hz}, {+hx, -hy, +hz}}}},
    }};
}

}  // namespace gaitlab
