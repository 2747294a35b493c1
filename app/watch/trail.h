#pragma once

#include <deque>

#include "humanoid/humanoid.h"
#include "scene/renderer.h"

namespace gaitlab {

// The path a figure under commands has walked, for the whole play: a dot on
// the ground under its torso every kSpacing units it goes, and a row of
// dots ahead of it along the heading it is asked for, so that how it follows
// its commands shows on the ground however the camera looks.
class Trail {
  public:
    static constexpr double kSpacing = 0.25;
    // Far more than a play of minutes leaves; the oldest go first.
    static constexpr std::size_t kMostDots = 20000;
    static constexpr int kHeadingDots = 5;

    // Looks at the torso and the command after a step.
    void update(const Humanoid& figure);
    void clear();
    void draw(Renderer& renderer) const;

    struct Dot {
        float x, z;
    };
    const std::deque<Dot>& dots() const { return walked; }

  private:
    std::deque<Dot> walked;  // oldest first
    Dot torso{0, 0};
    double heading = 0;  // asked for
};

}  // namespace gaitlab
