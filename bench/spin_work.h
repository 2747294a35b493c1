#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Rounds of spin() that take about 2 ms in this process, the fastest of a
// few tries.
inline std::uint64_t roundsFor2Ms() {
    using Clock = std::chrono::steady_clock;
    constexpr std::uint64_t kProbe = 1'000'000;
    double fastest = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(spin(kProbe));
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return static_cast<std::uint64_t>(kProbe * 0.002 / fastest);
}

}  // namespace gaitlab
