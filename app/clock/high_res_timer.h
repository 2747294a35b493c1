#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace gaitlab {

// A monotonic counter with a fixed frequency. `frequency` yields nothing when
// the platform has no such counter.
struct HighResCounter {
    std::function<std::optional<std::int64_t>()> frequency;
    std::function<std::int64_t()> now;
};
HighResCounter monotonicCounter();

// Measures the time between world steps from a high-resolution counter.
class HighResTimer {
  public:
    explicit HighResTimer(HighResCounter counter = monotonicCounter());

    // Reads the frequency and the start count; false when there is no counter.
    bool start();
    // Seconds since the previous reading (the first: since start), single precision.
    float elapsedSeconds();

  private:
    HighResCounter counter;
    std::int64_t startCount = 0;
    std::int64_t countsPerSecond = 0;
    std::optional<std::int64_t> lastCount;
};

}  // namespace gaitlab
