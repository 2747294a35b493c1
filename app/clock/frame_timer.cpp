#include "app/clock/frame_timer.h"

#include <chrono>
#include <ostream>

namespace gaitlab {

MillisecondClock realTimeMilliseconds() {
    // The C library's clock() counts processor time on this platform; the step
    // has to follow the time the user sees, so read a steady wall clock.
    return [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
}

FrameTimer::FrameTimer(std::ostream& out, MillisecondClock clockSource)
    : clock(std::move(clockSource)) {
    out << "Initializing Timer - CLOCKS_PER_SEC = " << kTicksPerSecond << std::endl << std::endl;
    restart();
}

void FrameTimer::restart() { lastTicks = clock(); }

float FrameTimer::elapsedSeconds() {
    const std::int64_t now = clock();
    const float ms = static_cast<float>(static_cast<double>(now - lastTicks) / 1.0);
    lastTicks = now;
    return ms / 1000.0f;
}

}  // namespace gaitlab
