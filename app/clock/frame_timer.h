#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace gaitlab {

// Milliseconds of elapsed real time since some fixed point.
using MillisecondClock = std::function<std::int64_t()>;
MillisecondClock realTimeMilliseconds();

// Measures the real time between world steps in whole milliseconds. Each
// reading consumes the interval: nothing accumulates between calls.
class FrameTimer {
  public:
    // Writes the start-up line to `out`, then restarts.
    explicit FrameTimer(std::ostream& out, MillisecondClock clock = realTimeMilliseconds());

    void restart();
    // Seconds since the previous restart or reading, in single precision.
    float elapsedSeconds();

    static constexpr int kTicksPerSecond = 1000;

  private:
    MillisecondClock clock;
    std::int64_t lastTicks = 0;
};

}  // namespace gaitlab
