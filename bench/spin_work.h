#pragma once

#include <cstdint>

namespace gaitlab {

// A fixed amount of arithmetic rather than a fixed time, so that workers
// squeezed onto fewer cores show no speed-up, as a time-based spin would.
inline std::uint64_t spin(std::uint64_t rounds) {
    std::uint64_t x = 88172645463325252ull;
    for (std::uint64_t i = 0; i < rounds; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

}  // namespace gaitlab
