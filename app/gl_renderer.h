#pragma once

#include "app/frame_renderer.h"

namespace gaitlab {

// The windowed programs' renderer: fixed-function OpenGL in immediate mode,
// with the lighting and camera that beginFrame set up. Needs a current GL
// context.
class GlRenderer : public FrameRenderer {
  public:
    void setMaterial(const Colour& colour) override;
    void drawBox(const DrawPose& pose, float lx, float ly, float lz) override;
    void drawSphere(const DrawPose& pose, double radius) override;
};

}  // namespace gaitlab
