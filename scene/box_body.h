#pragma once

#include "scene/box_lengths.h"
#include "scene/scene_object.h"

namespace gaitlab {

// A dynamic box: a body of the engine's default unit mass and identity
// inertia, whatever its size, with a box geom that follows it.
class BoxBody : public SceneObject, public BoxLengths {
  public:
    // Full edge lengths along the body's local axes. The box starts at the
    // origin, axis-aligned, until its creator moves it.
    BoxBody(dWorldID world, dSpaceID space, float lx, float ly, float lz);
    // A box riding on `carrier`, a body another object owns; its creator
    // sets its offset from the carrier's centre of mass.
    BoxBody(dBodyID carrier, dSpaceID space, float lx, float ly, float lz);
    ~BoxBody() override;

    void draw(Renderer& renderer) override;
};

}  // namespace gaitlab
