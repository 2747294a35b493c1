#pragma once

#include "scene/scene_object.h"

namespace gaitlab {

// A dynamic sphere of unit mass and identity inertia; the humanoid's head.
class SphereBody : public SceneObject {
  public:
    SphereBody(dWorldID world, dSpaceID space, float radius);
    // A sphere riding on `carrier`, a body another object owns; its creator
    // sets its offset from the carrier's centre of mass.
    SphereBody(dBodyID carrier, dSpaceID space, float radius);
    ~SphereBody() override;

    void draw(Renderer& renderer) override;

    // The single-precision radius given at construction, widened.
    double getRadius() const { return radius; }

  private:
    double radius;
};

}  // namespace gaitlab
