#pragma once

#include <chrono>

namespace gaitlab {

// Spaces frames at least 1/N s apart, so an idle window with a frame cap
// sleeps instead of spinning. A frame that comes late is not made up for by
// a burst of quick ones.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // At most `framesPerSecond` (positive) frames a second.
    explicit FramePacer(int framesPerSecond);

    // How long to wait at `now` before the next frame may start.
    Clock::duration waitBefore(Clock::time_point now) const;
    // A frame starts at `now`; the next is due one period later.
    void frameStarted(Clock::time_point now);

  private:
    Clock::duration period;
    Clock::time_point due{};
};

}  // namespace gaitlab
