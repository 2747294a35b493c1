#pragma once

#include "scene/box_lengths.h"
#include "scene/scene_object.h"

namespace gaitlab {

// An immovable box: a geom without a body, never rotated. The ground slab.
class StaticBox : public SceneObject, public BoxLengths {
  public:
    // A geom without a body needs no world.
    StaticBox(dSpaceID space, float lx, float ly, float lz);
    ~StaticBox() override;

    // Sets the grey material and leaves it in force for what is drawn next.
    void draw(Renderer& renderer) override;
};

}  // namespace gaitlab
