#pragma once

#include <array>
#include <cstdint>

#include "io/record.h"

namespace gaitlab {

// Everything a NormalSampler draws from. A plain value: copying it out and
// back in (or writing and reading its fields) continues the same sequence.
struct SamplerState {
    std::array<std::uint64_t, 4> words{};  // xoshiro256** state; never all zero
    bool hasSpare = false;                 // the polar method makes normals in pairs
    double spare = 0.0;

    bool operator==(const SamplerState& other) const;
    bool operator!=(const SamplerState& other) const { return !(*this == other); }
};

template <class Archive>
void fields(Archive& a, SamplerState& s) {
    a.block("sampler-words", s.words.data(), s.words.size());
    a.field("sampler-has-spare", s.hasSpare);
    a.field("sampler-spare", s.spare, Finite{});
}

// The optimiser's own random numbers, the same on every platform and
// standard library: xoshiro256** (Blackman and Vigna) seeded through
// splitmix64, standard normals by Marsaglia's polar method.
class NormalSampler {
  public:
    explicit NormalSampler(std::uint64_t seed = 0);
    // Throws std::invalid_argument for an all-zero generator state, which
    // xoshiro256** never leaves.
    explicit NormalSampler(const SamplerState& state);

    std::uint64_t nextWord();
    // Uniform in [0, 1), a multiple of 2^-53.
    double uniform();
    // Uniform in 0 .. n - 1 with no bias from a modulo; n must be at least 1
    // (std::invalid_argument otherwise).
    std::uint64_t below(std::uint64_t n);
    double normal();

    const SamplerState& state() const { return current; }

  private:
    SamplerState current;
};

// One step of splitmix64: advances `state` and returns the next output.
std::uint64_t splitmix64(std::uint64_t& state);

}  // namespace gaitlab
