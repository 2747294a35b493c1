/*
 * Moves objects in ODE and reads their place back into a cached position. An offset or bodiless
 * geom is read itself; otherwise its body is. The drawing pose is built only after the cache is
 * refreshed.
 */
#include "scene/scene_object.h"

namespace gaitlab {

namespace {
Vec3d roundedToFloat(const dReal* p) {
    return Vec3d{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}
}  // namespace

SceneObject::~SceneObject() = default;

void SceneObject::setPosition(Vec3d p) {
    // Holds full double precision until the next read overwrites it with the engine's rounded
    // value.
    position = p;
    const dReal x = static_cast<float>(p.x);
    const dReal y = static_cast<float>(p.y);
    const dReal z = static_cast<float>(p.z);
    if (offset()) {
        // The body moves by as much as its geom must.
        const dReal* at = dGeomGetPosition(geom);
        const dReal* centre = dBodyGetPosition(body);
        // With the body at 3, its geom at 5 and a target of 8, the body goes to 3 + 8 - 5 = 6.
        dBodySetPosition(body, centre[0] + x - at[0], centre[1] + y - at[1], centre[2] + z - at[2]);
    } else if (dGeomGetBody(geom)) {
        dBodySetPosition(body, x, y, z);
    } else {
        dGeomSetPosition(geom, x, y, z);
    }
}

Vec3d SceneObject::getPosition() {
    position = roundedToFloat(dGeomGetBody(geom) && !offset() ? dBodyGetPosition(body)
                                                              : dGeomGetPosition(geom));
    return position;
}

// Needs a body: unlike getPosition(), it has no branch for a bodiless geom.
void SceneObject::refreshFromBody() {
    position = roundedToFloat(offset() ? dGeomGetPosition(geom) : dBodyGetPosition(body));
}

DrawPose SceneObject::bodyPose() {
    refreshFromBody();
    return DrawPose{{static_cast<float>(position.x), static_cast<float>(position.y),
                     static_cast<float>(position.z)},
                    offset() ? dGeomGetRotation(geom) : dBodyGetRotation(body)};
}

}  // namespace gaitlab
