#include "scene/sphere_body.h"

#include <GL/freeglut.h>

#include "scene/body_transform.h"

namespace gaitlab {

SphereBody::SphereBody(dWorldID world, dSpaceID space, float r)
    : SceneObject(world, space), radius(r) {
    body = dBodyCreate(world);
    // Made outside every space and added only once it follows its body.
    geom = dCreateSphere(nullptr, static_cast<float>(radius));
    dGeomSetBody(geom, body);
    dSpaceAdd(space, geom);
}

SphereBody::~SphereBody() {
    dBodyDestroy(body);
    dGeomDestroy(geom);
}

void SphereBody::draw() {
    refreshFromBody();
    // The rotation is applied too, so the slices and stacks turn with the body.
    pushBodyTransform(body);
    glutSolidSphere(radius, 20, 20);
    glPopMatrix();
}

}  // namespace gaitlab
