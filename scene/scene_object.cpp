#include "scene/scene_object.h"

namespace gaitlab {

namespace {
Vec3d roundedToFloat(const dReal* p) {
    return Vec3d{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}
}  // namespace

SceneObject::~SceneObject() = default;

void SceneObject::setPosition(Vec3d p) {
    position = p;
    const dReal x = static_cast<float>(p.x);
    const dReal y = static_cast<float>(p.y);
    const dReal z = static_cast<float>(p.z);
    if (dGeomGetBody(geom)) {
        dBodySetPosition(body, x, y, z);
    } else {
        dGeomSetPosition(geom, x, y, z);
    }
}

Vec3d SceneObject::getPosition() {
    position = roundedToFloat(dGeomGetBody(geom) ? dBodyGetPosition(body) : dGeomGetPosition(geom));
    return position;
}

void SceneObject::refreshFromBody() { position = roundedToFloat(dBodyGetPosition(body)); }

DrawPose SceneObject::bodyPose() {
    refreshFromBody();
    return DrawPose{{static_cast<float>(position.x), static_cast<float>(position.y),
                     static_cast<float>(position.z)},
                    dBodyGetRotation(body)};
}

}  // namespace gaitlab
