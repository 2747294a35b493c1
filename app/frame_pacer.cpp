#include "app/frame_pacer.h"

namespace gaitlab {

FramePacer::FramePacer(int framesPerSecond)
    : period(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / static_cast<double>(framesPerSecond)))) {}

FramePacer::Clock::duration FramePacer::waitBefore(Clock::time_point now) const {
    return now < due ? due - now : Clock::duration::zero();
}

void FramePacer::frameStarted(Clock::time_point now) {
    // Counted from the due time, not from now, so small oversleeps do not add
    // up to a lower rate; but never from further back than this frame.
    due += period;
    if (due < now) due = now + period;
}

}  // namespace gaitlab
