/*
 * Checks the random source layer by layer: the seeded state and raw 64-bit words against known
 * values, then the uniforms cut from those words, then the normals built in pairs from uniforms,
 * and bounded integers. Exact tests compare words or doubles bit for bit, while statistical ones
 * average many draws under a fixed seed. One sampler's calls all draw on a single state, which
 * also holds the second normal of a pair, so results depend on the order of calls and on that
 * spare as well as on the seed.
 */
#include "optim/normal_sampler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace gaitlab {
namespace {

// Bounds are five standard errors: with a fixed seed a test either always
// passes or always fails, and a correct generator lands inside them.
constexpr double kSigmas = 5.0;
constexpr int kDraws = 200000;

TEST(NormalSamplerTest, SeedingIsSplitmix64FromTheSeed) {
    // splitmix64's published first outputs for seed 0.
    const NormalSampler sampler(0);
    const std::array<std::uint64_t, 4> expected{0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL,
                                                0x06c45d188009454fULL, 0xf88bb8a8724c81ecULL};
    EXPECT_EQ(sampler.state().words, expected);
    // Without a spare, the first normal() has to start a fresh pair.
    EXPECT_FALSE(sampler.state().hasSpare);
}

TEST(NormalSamplerTest, WordsAreXoshiro256StarStar) {
    // The reference implementation's outputs from the state {1, 2, 3, 4}.
    SamplerState state;
    state.words = {1, 2, 3, 4};
    NormalSampler sampler(state);
    // The word comes from the second state entry: 2 * 5 = 10, rotated left by 7 is 1280, times 9
    // is 11520. The update then turns that entry into 0, hence the zero word that follows.
    EXPECT_EQ(sampler.nextWord(), 11520u);
    EXPECT_EQ(sampler.nextWord(), 0u);
    EXPECT_EQ(sampler.nextWord(), 1509978240u);
    EXPECT_EQ(sampler.nextWord(), 1215971899390074240u);
}

TEST(NormalSamplerTest, UniformIsTheTop53BitsOfAWord) {
    SamplerState state;
    state.words = {1, 2, 3, 4};
    NormalSampler sampler(state);
    EXPECT_EQ(sampler.uniform(), 5.0 * 0x1.0p-53);  // 11520 >> 11 = 5
    // The second word is 0, so the lower end of the range can really occur.
    EXPECT_EQ(sampler.uniform(), 0.0);
}

TEST(NormalSamplerTest, AllZeroStateIsRefused) {
    // Shifts and xors of zeros stay zero, so such a state would yield 0 forever.
    EXPECT_THROW(NormalSampler(SamplerState{}), std::invalid_argument);
}

TEST(NormalSamplerTest, UniformMomentsAndRange) {
    NormalSampler sampler(11);
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < kDraws; ++i) {
        const double u = sampler.uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
        squares += u * u;
    }
    const double mean = sum / kDraws;
    // For a uniform this is 1/3 - 1/4 = 1/12.
    const double variance = squares / kDraws - mean * mean;
    EXPECT_NEAR(mean, 0.5, kSigmas * std::sqrt(1.0 / 12.0 / kDraws));
    // Var(u^2) = 1/5 - 1/9 bounds the error of the second moment.
    EXPECT_NEAR(variance, 1.0 / 12.0, kSigmas * std::sqrt((1.0 / 5.0 - 1.0 / 9.0) / kDraws));
}

TEST(NormalSamplerTest, NormalMoments) {
    NormalSampler sampler(12);
    double sum = 0.0;
    double squares = 0.0;
    double fourth = 0.0;
    int withinOne = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double x = sampler.normal();
        sum += x;
        squares += x * x;
        fourth += x * x * x * x;
        withinOne += std::fabs(x) < 1.0;
    }
    EXPECT_NEAR(sum / kDraws, 0.0, kSigmas / std::sqrt(kDraws));
    EXPECT_NEAR(squares / kDraws, 1.0, kSigmas * std::sqrt(2.0 / kDraws));  // Var(x^2) = 2
    EXPECT_NEAR(fourth / kDraws, 3.0, kSigmas * std::sqrt(96.0 / kDraws));  // E x^8 - 9 = 96
    // The chance that a standard normal lies within one deviation of 0, about 0.683; the share of
    // hits may miss it by about 0.005.
    const double p = std::erf(1.0 / std::sqrt(2.0));
    EXPECT_NEAR(static_cast<double>(withinOne) / kDraws, p,
                kSigmas * std::sqrt(p * (1.0 - p) / kDraws));
}

TEST(NormalSamplerTest, NormalsArePolarPairsFromUniforms) {
    NormalSampler sampler(5);
    // The same seed on a second sampler that is asked only for uniforms replays the stream the
    // normals are made from.
    NormalSampler uniforms(5);
    for (int pair = 0; pair < 1000; ++pair) {
        double u = 0.0;
        double v = 0.0;
        double s = 0.0;
        // Points outside the unit circle are dropped, and so is s = 0, where log(s) / s has no
        // finite value. Each try takes two uniforms, u before v, and both samplers must reject the
        // same points to stay in step.
        do {
            u = 2.0 * uniforms.uniform() - 1.0;
            v = 2.0 * uniforms.uniform() - 1.0;
            s = u * u + v * v;
        } while (!(s > 0.0 && s < 1.0));
        const double factor = std::sqrt(-2.0 * std::log(s) / s);
        // The first call takes the uniforms and the second returns the cached partner without
        // drawing; one extra draw would shift every later pair. Equality is exact, so even a
        // reordered multiplication could fail here.
        ASSERT_EQ(sampler.normal(), u * factor) << "pair " << pair;
        ASSERT_EQ(sampler.normal(), v * factor) << "pair " << pair;
    }
}

TEST(NormalSamplerTest, SameSeedSameSequenceOtherSeedOther) {
    NormalSampler a(99);
    NormalSampler b(99);
    NormalSampler c(100);
    int differences = 0;
    for (int i = 0; i < 300; ++i) {
        const double x = a.normal();
        ASSERT_EQ(x, b.normal());
        ASSERT_EQ(a.uniform(), b.uniform());
        ASSERT_EQ(a.below(1000), b.below(1000));
        differences += x != c.normal();
        // c makes the same calls as a and b, so only the seed sets it apart.
        c.uniform();
        c.below(1000);
    }
    EXPECT_GT(differences, 290);
}

TEST(NormalSamplerTest, RestoredStateContinuesTheSequenceWithTheCachedSpare) {
    NormalSampler sampler(3);
    sampler.normal();  // leaves the pair's second value cached
    ASSERT_TRUE(sampler.state().hasSpare);
    const SamplerState saved = sampler.state();
    std::vector<double> straight;
    for (int i = 0; i < 100; ++i) {
        // The first normal here is the spare, so a restore that lost it fails at index 0. Mixing
        // in the other calls also shows that they leave a waiting spare alone.
        straight.push_back(sampler.normal());
        straight.push_back(sampler.uniform());
        straight.push_back(static_cast<double>(sampler.below(17)));
    }
    NormalSampler restored(saved);
    EXPECT_EQ(restored.state(), saved);
    for (std::size_t i = 0; i < straight.size(); i += 3) {
        ASSERT_EQ(restored.normal(), straight[i]) << i;
        ASSERT_EQ(restored.uniform(), straight[i + 1]) << i;
        ASSERT_EQ(static_cast<double>(restored.below(17)), straight[i + 2]) << i;
    }
}

TEST(NormalSamplerTest, BelowCoversEveryValueEvenly) {
    NormalSampler sampler(21);
    constexpr int n = 7;
    constexpr int draws = 70000;
    std::vector<int> counts(n, 0);
    for (int i = 0; i < draws; ++i) {
        const std::uint64_t value = sampler.below(n);
        // Stops the test before a value out of range could index past counts.
        ASSERT_LT(value, static_cast<std::uint64_t>(n));
        ++counts[value];
    }
    const double expected = static_cast<double>(draws) / n;
    // The deviation of a binomial count: 10000 expected per value, give or take 5 * 92.6, about
    // 463.
    const double bound = kSigmas * std::sqrt(draws * (1.0 / n) * (1.0 - 1.0 / n));
    for (int value = 0; value < n; ++value) {
        EXPECT_NEAR(counts[value], expected, bound) << "value " << value;
    }
}

TEST(NormalSamplerTest, BelowHasNoModuloBias) {
    // For n = 3 * 2^62 a plain word % n gives the lowest 2^62 values twice as
    // many words as the rest: they would come up half the time, not a third.
    NormalSampler sampler(8);
    // Equals 2^63 + 2^62, which still fits in 64 bits.
    const std::uint64_t n = 3ULL << 62;
    constexpr int draws = 30000;
    int low = 0;
    for (int i = 0; i < draws; ++i) {
        const std::uint64_t value = sampler.below(n);
        ASSERT_LT(value, n);
        low += value < (1ULL << 62);
    }
    // The bound is about 0.014, so the biased share of 0.5 would fall far outside it.
    EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0,
                kSigmas * std::sqrt(2.0 / 9.0 / draws));
}

TEST(NormalSamplerTest, BelowOneIsZeroAndBelowZeroIsRefused) {
    NormalSampler sampler(1);
    EXPECT_EQ(sampler.below(1), 0u);
    EXPECT_THROW(sampler.below(0), std::invalid_argument);
}

}  // namespace
}  // namespace gaitlab
