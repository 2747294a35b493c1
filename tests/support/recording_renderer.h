#pragma once

#include <array>
#include <string>
#include <vector>

#include "scene/renderer.h"

namespace gaitlab::testing {

// Remembers every call in order, so that tests can check what was drawn,
// where and in which material without a display.
class RecordingRenderer : public Renderer {
  public:
    struct Call {
        std::string kind;  // "material", "box" or "sphere"
        Colour colour{};
        std::array<float, 3> position{};
        const dReal* rotation = nullptr;
        std::array<double, 3> size{};  // box edge lengths, or the sphere's radius first
    };

    void setMaterial(const Colour& colour) override {
        calls.push_back(Call{"material", colour, {}, nullptr, {}});
    }
    void drawBox(const DrawPose& pose, float lx, float ly, float lz) override {
        calls.push_back(Call{"box", {}, pose.position, pose.rotation, {lx, ly, lz}});
    }
    void drawSphere(const DrawPose& pose, double radius) override {
        calls.push_back(Call{"sphere", {}, pose.position, pose.rotation, {radius, 0, 0}});
    }

    std::vector<Call> calls;
};

}  // namespace gaitlab::testing
