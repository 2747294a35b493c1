#pragma once

#include "scene/renderer.h"

namespace gaitlab {

// Draws through another renderer with every shape moved along x and every
// colour turned to the lane's hue, so that networks compared side by side,
// each in its own world about the origin, stand in lanes and can be told
// apart. Lane 0 keeps the body's own colours; the lab's red figures turn
// blue, green and olive in lanes 1 to 3.
class LaneRenderer : public Renderer {
  public:
    LaneRenderer(Renderer& target, float offsetX, int lane)
        : target(target), offsetX(offsetX), lane(lane) {}

    void setMaterial(const Colour& colour) override {
        target.setMaterial(laneColour(colour, lane));
    }
    void drawBox(const DrawPose& pose, float lx, float ly, float lz) override {
        target.drawBox(moved(pose), lx, ly, lz);
    }
    void drawSphere(const DrawPose& pose, double radius) override {
        target.drawSphere(moved(pose), radius);
    }

    // The colour as lane `lane` shows it: its channels swapped or mixed.
    static Colour laneColour(const Colour& c, int lane) {
        switch (lane % 4) {
            case 1:
                return {c[2], c[1], c[0], c[3]};
            case 2:
                return {c[1], c[0], c[2], c[3]};
            case 3:
                return {c[0], c[0], c[2], c[3]};
            default:
                return c;
        }
    }

  private:
    DrawPose moved(DrawPose pose) const {
        pose.position[0] += offsetX;
        return pose;
    }

    Renderer& target;
    float offsetX;
    int lane;
};

}  // namespace gaitlab
