#include "optim/normal_sampler.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace gaitlab {

namespace {

std::uint64_t rotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

bool SamplerState::operator==(const SamplerState& other) const {
    // The spare is compared by its bits so that a saved state equals its
    // restored copy exactly, signed zeros included.
    return words == other.words && hasSpare == other.hasSpare &&
           std::memcmp(&spare, &other.spare, sizeof spare) == 0;
}

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

NormalSampler::NormalSampler(std::uint64_t seed) {
    // splitmix64 never yields four zero words in a row, so the state is valid.
    for (std::uint64_t& word : current.words) {
        word = splitmix64(seed);
    }
}

NormalSampler::NormalSampler(const SamplerState& state) : current(state) {
    if ((state.words[0] | state.words[1] | state.words[2] | state.words[3]) == 0) {
        throw std::invalid_argument("sampler state is all zeros");
    }
}

std::uint64_t NormalSampler::nextWord() {
    std::array<std::uint64_t, 4>& s = current.words;
    const std::uint64_t result = rotateLeft(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotateLeft(s[3], 45);
    return result;
}

double NormalSampler::uniform() { return static_cast<double>(nextWord() >> 11) * 0x1.0p-53; }

std::uint64_t NormalSampler::below(std::uint64_t n) {
    if (n == 0) {
        throw std::invalid_argument("below(0) has no value to draw");
    }
    // 2^64 mod n words at the bottom would make the low results one draw more
    // likely than the rest; rejecting them leaves a whole number of copies of
    // 0 .. n - 1.
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
        const std::uint64_t word = nextWord();
        if (word >= threshold) {
            return word % n;
        }
    }
}

double NormalSampler::normal() {
    if (current.hasSpare) {
        current.hasSpare = false;
        return current.spare;
    }
    for (;;) {
        const double u = 2.0 * uniform() - 1.0;
        const double v = 2.0 * uniform() - 1.0;
        const double s = u * u + v * v;
        if (s > 0.0 && s < 1.0) {
            const double factor = std::sqrt(-2.0 * std::log(s) / s);
            current.spare = v * factor;
            current.hasSpare = true;
            return u * factor;
        }
    }
}

}  // namespace gaitlab
