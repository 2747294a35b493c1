#pragma once

#include <cstdint>

#include "episode/start_key.h"

namespace gaitlab {

// A stream of numbers derived from a start's key alone (splitmix64), so that
// every process and every worker builds the same start.
class StartStream {
  public:
    explicit StartStream(const StartKey& key) {
        state = mix(key.runSeed);
        state = mix(state ^ static_cast<std::uint64_t>(key.generation));
        state = mix(state ^ static_cast<std::uint64_t>(key.start));
    }

    // Uniform in [lo, hi).
    double uniform(double lo, double hi) {
        const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
        return lo + (hi - lo) * unit;
    }

  private:
    static std::uint64_t mix(std::uint64_t z) {
        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::uint64_t next() { return state = mix(state); }

    std::uint64_t state;
};

}  // namespace gaitlab
