#pragma once

#include "scene/renderer.h"

namespace gaitlab {

// A renderer the window hands a whole frame at a time: shapes drawn through
// it may be held back until the scene has drawn them all.
class FrameRenderer : public Renderer {
  public:
    // Draws whatever the frame left pending, before the overlay and the swap.
    virtual void finishFrame() {}
};

}  // namespace gaitlab
