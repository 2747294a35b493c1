#include "scene/sphere_body.h"

namespace gaitlab {

SphereBody::SphereBody(dWorldID world, dSpaceID space, float r) : radius(r) {
    body = dBodyCreate(world);
    // Made outside every space and added only once it follows its body.
    geom = dCreateSphere(nullptr, static_cast<float>(radius));
    dGeomSetBody(geom, body);
    dSpaceAdd(space, geom);
}

SphereBody::SphereBody(dBodyID carrier, dSpaceID space, float r) : radius(r) {
    body = carrier;
    ownsBody = false;
    geom = dCreateSphere(nullptr, static_cast<float>(radius));
    dGeomSetBody(geom, body);
    dSpaceAdd(space, geom);
}

SphereBody::~SphereBody() {
    if (ownsBody) dBodyDestroy(body);
    dGeomDestroy(geom);
}

void SphereBody::draw(Renderer& renderer) {
    // The rotation goes along too, so a tessellated sphere turns with the body.
    renderer.drawSphere(bodyPose(), radius);
}

}  // namespace gaitlab
