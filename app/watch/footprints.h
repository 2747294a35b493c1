#pragma once

#include <ode/ode.h>

#include <array>
#include <deque>
#include <vector>

#include "humanoid/humanoid.h"
#include "scene/renderer.h"

namespace gaitlab {

// Where each of a figure's feet (its body's `feet`) touched the ground over
// the last few seconds: a print of the sole's outline each time a foot comes
// down, and another each time a foot on the ground has moved on by a print's
// spacing (a sliding foot leaves a trail) or has stood long enough for its
// print to fade. Older prints fade into the ground and go.
class Footprints {
  public:
    static constexpr double kLastingSeconds = 3.0;
    static constexpr double kSpacing = 0.3;  // units a grounded foot moves for a new print

    // Looks at the figure's feet after a step that ended at `time` seconds.
    void update(const Humanoid& figure, double time);
    void clear();
    void draw(Renderer& renderer) const;

    struct Print {
        float x, z;                      // the sole's centre on the ground
        std::array<dReal, 12> rotation;  // the foot's heading, a turn about y
        float width, length;             // the sole's edges along its x and z
        double time;
    };
    const std::deque<Print>& prints() const { return marks; }

  private:
    struct Foot {
        bool down = false;
        float lastX = 0, lastZ = 0;  // the foot's newest print
        double lastTime = 0;
    };
    std::deque<Print> marks;  // oldest first
    std::vector<Foot> feet;   // in the body's order
    double now = 0;
};

}  // namespace gaitlab
