#include "scene/box_body.h"

namespace gaitlab {

BoxBody::BoxBody(dWorldID world, dSpaceID space, float lx_, float ly_, float lz_)
    : BoxLengths(lx_, ly_, lz_) {
    body = dBodyCreate(world);
    geom = dCreateBox(space, lx, ly, lz);
    dGeomSetBody(geom, body);
}

BoxBody::BoxBody(dBodyID carrier, dSpaceID space, float lx_, float ly_, float lz_)
    : BoxLengths(lx_, ly_, lz_) {
    body = carrier;
    ownsBody = false;
    geom = dCreateBox(space, lx, ly, lz);
    dGeomSetBody(geom, body);
}

BoxBody::~BoxBody() {
    if (ownsBody) dBodyDestroy(body);
    dGeomDestroy(geom);
}

void BoxBody::draw(Renderer& renderer) {
    // No material of its own: the box takes whatever was set before it.
    renderer.drawBox(bodyPose(), lx, ly, lz);
}

}  // namespace gaitlab
