/*
 * Turns an ODE body's pose into OpenGL matrix state, for code that draws in body coordinates.
 */
#include "scene/body_transform.h"

#include <GL/gl.h>

namespace gaitlab {

std::array<double, 16> rotationMatrix(dBodyID body) {
    // ODE stores three rows of four; GL wants columns.
    const dReal* r = dBodyGetRotation(body);
    return {r[0], r[4], r[8], 0, r[1], r[5], r[9], 0, r[2], r[6], r[10], 0, r[3], r[7], r[11], 1.0};
}

void pushBodyTransform(dBodyID body) {
    const dReal* p = dBodyGetPosition(body);
    const std::array<double, 16> m = rotationMatrix(body);
    glPushMatrix();
    // Issued before the rotation, so vertices turn about the body's centre first and are moved
    // afterwards.
    glTranslatef(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    glMultMatrixd(m.data());
}

}  // namespace gaitlab
