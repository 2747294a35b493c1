#pragma once

#include <ode/ode.h>

#include <array>
#include <vector>

#include "scene/renderer.h"

namespace gaitlab {

// A frame's shapes kept for later: every call drawn through it, with each
// rotation copied out of the engine, so that the frame can be replayed into
// another renderer, on another thread, after the world has stepped on.
class DrawList : public Renderer {
  public:
    void setMaterial(const Colour& colour) override;
    void drawBox(const DrawPose& pose, float lx, float ly, float lz) override;
    void drawSphere(const DrawPose& pose, double radius) override;

    // Draws every call kept, in order.
    void replay(Renderer& renderer) const;
    // Forgets the calls but keeps the memory for the next frame.
    void clear() { calls.clear(); }
    std::size_t size() const { return calls.size(); }
    // The same calls with the same values, bit for bit.
    friend bool operator==(const DrawList& a, const DrawList& b) { return a.calls == b.calls; }

  private:
    enum class Kind { Material, Box, Sphere };
    struct Call {
        Kind kind;
        bool rotated;
        Colour colour;
        std::array<float, 3> position;
        std::array<float, 3> lengths;  // a box's
        double radius;                 // a sphere's
        std::array<dReal, 12> rotation;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
};

}  // namespace gaitlab
