#pragma once

#include <ode/ode.h>

#include "scene/renderer.h"
#include "scene/vec3d.h"

namespace gaitlab {

// Everything simulated and drawn: at most one rigid body and one collision
// geom, plus a cached copy of the position last set or read. Several objects
// may share one body (the parts of a compound rigid body), each geom then
// sitting at an offset from the body's centre of mass; such an object's
// position and pose are its geom's.
class SceneObject {
  public:
    SceneObject() = default;
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Draws through the renderer in world coordinates.
    virtual void draw(Renderer& renderer) = 0;

    // Moves the body (or a bodiless geom) so that this object's geom lands
    // on `p`; orientation, velocities and forces stay. Coordinates reach the engine in single
    // precision.
    virtual void setPosition(Vec3d p);
    // The engine's position in single precision, widened; refreshes the cache.
    virtual Vec3d getPosition();

    dBodyID getBody() const { return body; }
    dGeomID getGeom() const { return geom; }
    // A geom at an offset from its body: one part of a compound body.
    bool offset() const { return body && dGeomIsOffset(geom); }

  protected:
    // Reads the geom's position in single precision and caches it.
    void refreshFromBody();
    // The geom's cached position and its rotation, for drawing; refreshes first.
    DrawPose bodyPose();

    Vec3d position{0.0, 0.0, 0.0};
    dBodyID body = nullptr;
    dGeomID geom = nullptr;
    bool ownsBody = true;  // false for a geom riding on another object's body
};

}  // namespace gaitlab
