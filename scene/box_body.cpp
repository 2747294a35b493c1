#include "scene/box_body.h"

#include <GL/gl.h>

#include "scene/body_transform.h"
#include "scene/box_faces.h"

namespace gaitlab {

BoxBody::BoxBody(dWorldID world, dSpaceID space, float lx_, float ly_, float lz_)
    : SceneObject(world, space), BoxLengths(lx_, ly_, lz_) {
    body = dBodyCreate(world);
    geom = dCreateBox(space, lx, ly, lz);
    dGeomSetBody(geom, body);
}

BoxBody::~BoxBody() {
    dBodyDestroy(body);
    dGeomDestroy(geom);
}

void BoxBody::draw() {
    // No material of its own: the box takes whatever was set before it.
    refreshFromBody();
    pushBodyTransform(body);
    drawBoxFaces(lx, ly, lz);
    glPopMatrix();
}

}  // namespace gaitlab
