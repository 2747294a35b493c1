#pragma once

#include <ode/ode.h>

#include <array>

namespace gaitlab {

using Colour = std::array<float, 4>;  // red, green, blue, alpha

// Where a shape is drawn: a position already rounded to single precision,
// and the body's rotation as ODE keeps it (three rows of four), or null for a
// shape that is never rotated.
struct DrawPose {
    std::array<float, 3> position;
    const dReal* rotation;
};

// What scene objects draw through. The simulation never touches a graphics
// library; a program supplies an implementation (OpenGL in the windowed
// programs), and headless tools draw nothing at all.
class Renderer {
  public:
    virtual ~Renderer() = default;
    // Stays in force for every shape drawn after it.
    virtual void setMaterial(const Colour& colour) = 0;
    // Full edge lengths along the shape's local axes.
    virtual void drawBox(const DrawPose& pose, float lx, float ly, float lz) = 0;
    virtual void drawSphere(const DrawPose& pose, double radius) = 0;
};

}  // namespace gaitlab
