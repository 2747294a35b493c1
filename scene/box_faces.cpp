#include "scene/box_faces.h"

#include <GL/gl.h>

namespace gaitlab {

std::array<BoxFace, 6> boxFaces(float lx, float ly, float lz) {
    const float hx = lx / 2, hy = ly / 2, hz = lz / 2;
    return {{
        {{-1, 0, 0}, {{{-hx, -hy, +hz}, {-hx, +hy, +hz}, {-hx, +hy, -hz}, {-hx, -hy, -hz}}}},
        {{0, 0, -1}, {{{-hx, -hy, -hz}, {-hx, +hy, -hz}, {+hx, +hy, -hz}, {+hx, -hy, -hz}}}},
        {{+1, 0, 0}, {{{+hx, -hy, -hz}, {+hx, +hy, -hz}, {+hx, +hy, +hz}, {+hx, -hy, +hz}}}},
        {{0, 0, +1}, {{{+hx, -hy, +hz}, {+hx, +hy, +hz}, {-hx, +hy, +hz}, {-hx, -hy, +hz}}}},
        {{0, +1, 0}, {{{+hx, +hy, +hz}, {+hx, +hy, -hz}, {-hx, +hy, -hz}, {-hx, +hy, +hz}}}},
        {{0, -1, 0}, {{{-hx, -hy, +hz}, {-hx, -hy, -hz}, {+hx, -hy, -hz}, {+hx, -hy, +hz}}}},
    }};
}

void drawBoxFaces(float lx, float ly, float lz) {
    glBegin(GL_QUADS);
    for (const BoxFace& face : boxFaces(lx, ly, lz)) {
        glNormal3f(face.normal[0], face.normal[1], face.normal[2]);
        for (const auto& v : face.vertices) glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
}

}  // namespace gaitlab
