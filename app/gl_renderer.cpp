#include "app/gl_renderer.h"

#include <GL/freeglut.h>

#include <array>

#include "scene/box_faces.h"

namespace gaitlab {

namespace {

// Moves the modelview matrix to the pose; the caller draws in body
// coordinates, then pops.
void pushPose(const DrawPose& pose) {
    glPushMatrix();
    glTranslatef(pose.position[0], pose.position[1], pose.position[2]);
    if (pose.rotation) {
        // ODE stores three rows of four; GL wants columns. The fourth of
        // each row is padding, which ODE leaves unset in a geom's pose.
        const dReal* r = pose.rotation;
        const std::array<double, 16> m{r[0], r[4], r[8],  0, r[1], r[5], r[9], 0,
                                       r[2], r[6], r[10], 0, 0,    0,    0,     1.0};
        glMultMatrixd(m.data());
    }
}

}  // namespace

void GlRenderer::setMaterial(const Colour& colour) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour.data());
}

void GlRenderer::drawBox(const DrawPose& pose, float lx, float ly, float lz) {
    pushPose(pose);
    glBegin(GL_QUADS);
    for (const BoxFace& face : boxFaces(lx, ly, lz)) {
        glNormal3f(face.normal[0], face.normal[1], face.normal[2]);
        for (const auto& v : face.vertices) glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
    glPopMatrix();
}

void GlRenderer::drawSphere(const DrawPose& pose, double radius) {
    pushPose(pose);
    glutSolidSphere(radius, 20, 20);
    glPopMatrix();
}

}  // namespace gaitlab
