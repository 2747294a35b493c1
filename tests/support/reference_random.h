#pragma once

// The tests' own copy of the generator and of the weight formulas, written
// from their definitions so that expected values never come from the code
// under test.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gaitlab::reference {

class ReferenceRandom {
  public:
    explicit ReferenceRandom(std::uint32_t state = 1) : state(state) {}
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }
    std::uint32_t getState() const { return state; }

  private:
    std::uint32_t state;
};

// The 21 lab weights, as float literals: index k + 10 holds k / 10.
inline constexpr float kTenths[21] = {-1.0f, -0.9f, -0.8f, -0.7f, -0.6f, -0.5f, -0.4f,
                                      -0.3f, -0.2f, -0.1f, 0.0f,  0.1f,  0.2f,  0.3f,
                                      0.4f,  0.5f,  0.6f,  0.7f,  0.8f,  0.9f,  1.0f};

// C integer division truncates toward zero, which is the rule's truncation.
inline float labWeight(ReferenceRandom& random) {
    const int a = random.next();
    const int b = random.next();
    return kTenths[10 * (a - b) / 32767 + 10];
}

inline float benchWeight(ReferenceRandom& random) {
    const int a = random.next();
    const int b = random.next();
    return static_cast<float>(a - b) / 32767.0f;
}

// The mutation rule in its integer form: mutate when a - b <= -16384, step
// up when c > d.
inline float mutated(float source, ReferenceRandom& random) {
    const int a = random.next();
    const int b = random.next();
    if (a - b > -16384) {
        return source;
    }
    const int c = random.next();
    const int d = random.next();
    return c > d ? std::min(static_cast<float>(source + 0.1), 1.0f)
                 : std::max(static_cast<float>(source - 0.1), -1.0f);
}

// The first state from 1 upward whose next draws satisfy `wanted`, which
// gets a fresh generator in that state.
template <class Predicate>
std::uint32_t findState(Predicate wanted) {
    for (std::uint32_t state = 1;; ++state) {
        ReferenceRandom random(state);
        if (wanted(random)) {
            return state;
        }
    }
}

// A state whose next two draws are exactly `first` and `second`; a blind
// search would need about 2^30 tries. The state after the first draw has the
// draw in bits 16..30 and 17 free bits; each candidate is checked against the
// second draw and stepped back through the inverse of the multiplier.
inline std::uint32_t stateBeforeDraws(int first, int second) {
    std::uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - 214013u * inverse;
    }
    for (std::uint32_t free = 0; free < (1u << 17); ++free) {
        const std::uint32_t afterFirst =
            ((free >> 16) << 31) | (static_cast<std::uint32_t>(first) << 16) | (free & 0xffffu);
        ReferenceRandom random(afterFirst);
        if (random.next() == second) {
            return (afterFirst - 2531011u) * inverse;
        }
    }
    return 0;  // no such state; the caller's check of the draws fails
}

}  // namespace gaitlab::reference
