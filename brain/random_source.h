#pragma once

#include <cstdint>

namespace gaitlab {

inline constexpr int kRandomMax = 32767;

// The classic 15-bit linear congruential generator (state * 214013 + 2531011,
// result bits 16..30). Its whole state is one value that whoever draws is
// handed, so what draws and in which order is visible at every call, and a
// sequence can be replayed from any state; the C library's rand would differ
// between platforms and hide its state.
class RandomSource {
  public:
    // Every program starts at state 1 and never seeds, so every run draws the
    // same sequence.
    explicit RandomSource(std::uint32_t state = 1) : state(state) {}

    // One draw: an integer uniform in 0 .. kRandomMax inclusive.
    int next() {
        state = state * 214013u + 2531011u;  // unsigned, so it wraps modulo 2^32
        return static_cast<int>((state >> 16) & 0x7fffu);
    }

    // Two draws a, b (a first) as (a - b) / 32767 in double precision: a value
    // in [-1, 1] that clusters around 0. Weights, their mutation and the
    // crossover point are all drawn this way.
    double symmetric() {
        const int a = next();
        const int b = next();
        return (a - b) / static_cast<double>(kRandomMax);
    }

    std::uint32_t getState() const { return state; }
    void setState(std::uint32_t value) { state = value; }

  private:
    std::uint32_t state;
};

}  // namespace gaitlab
