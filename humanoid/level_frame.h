#pragma once

#include <ode/ode.h>

namespace gaitlab {

// The frame a figure senses in: up is against gravity, forward is the
// ground's +z tipped level, left is +x. A slope is made by turning gravity
// over flat ground, so a figure reading the world's axes would take the
// ground's normal for up and stand blind to the slope it is on; on a real
// slope its balance senses gravity. Under the usual straight-down gravity
// the frame is the world's and every reading is the world's own value,
// bit for bit.
class LevelFrame {
  public:
    explicit LevelFrame(dWorldID world);

    // Turns forward and left about up by `heading` radians towards the
    // left: the frame of a figure facing that way, for a figure that turns
    // as it walks and must sense its lean and speed as its own.
    void turn(double heading);

    double left(const dReal* v) const { return level ? v[0] : dot(leftAxis, v); }
    double up(const dReal* v) const { return level ? v[1] : dot(upAxis, v); }
    double forward(const dReal* v) const { return level ? v[2] : dot(forwardAxis, v); }

  private:
    static double dot(const double* a, const dReal* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }

    bool level = true;
    double leftAxis[3] = {1, 0, 0};
    double upAxis[3] = {0, 1, 0};
    double forwardAxis[3] = {0, 0, 1};
};

}  // namespace gaitlab
