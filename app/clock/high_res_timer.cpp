/*
 * Turns differences between successive counter readings into seconds, using the frequency read by
 * start. The counter is a pair of functions, so the timer itself knows nothing of the system
 * clock. Until a start succeeds, readings are zero.
 */
#include "app/clock/high_res_timer.h"

#include <time.h>

namespace gaitlab {

HighResCounter monotonicCounter() {
    return HighResCounter{
        []() -> std::optional<std::int64_t> {
            timespec res{};
            if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return std::nullopt;
            return 1000000000;  // counts are nanoseconds whatever the clock's resolution
        },
        [] {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        }};
}

HighResTimer::HighResTimer(HighResCounter c) : counter(std::move(c)) {}

bool HighResTimer::start() {
    const std::optional<std::int64_t> frequency = counter.frequency();
    if (!frequency || *frequency <= 0) return false;
    countsPerSecond = *frequency;
    startCount = counter.now();
    lastCount.reset();
    return true;
}

float HighResTimer::elapsedSeconds() {
    // Without a started counter there is no interval to report.
    if (countsPerSecond <= 0) return 0.0f;
    if (!lastCount) lastCount = startCount;
    const std::int64_t now = counter.now();
    // Counts are subtracted as integers and narrowed to float last, so a large absolute count
    // costs the interval no precision: 1,500,000 counts at 1,000,000,000 per second give 0.0015.
    const long double seconds =
        static_cast<long double>(now - *lastCount) / static_cast<long double>(countsPerSecond);
    lastCount = now;
    return static_cast<float>(seconds);
}

}  // namespace gaitlab
