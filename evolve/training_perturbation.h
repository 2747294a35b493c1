#pragma once

#include "episode/episode.h"
#include "episode/perturbation.h"

namespace gaitlab {

// What a run does to its training episodes so that it learns to cope: each
// range 0 leaves its part alone, and all 0 leaves every episode as it was.
struct TrainingPerturbations {
    double pushSize = 0;      // one push of up to this many units/s per episode
    double slopeDegrees = 0;  // the ground sloped by up to this, either way along z
    double massFraction = 0;  // every mass times 1 - this to 1 + this
    double outputNoise = 0;   // standard deviation of the noise on each output
    // Help rather than harm: the sideways hold at generation 0, fading
    // evenly to none at holdGenerations (0: it never fades). A 3D walker's
    // first steps fall sideways, and a search whose every step falls learns
    // to stand still; held, it learns to step, then to balance as the hold
    // goes.
    double hold = 0;
    long long holdGenerations = 0;
    // Full strength until this generation, then the fade: a search learns
    // to step under the whole hold before it has to balance.
    long long holdFrom = 0;
    double holdCost = 0;   // see Perturbation::holdCost
    double holdSlack = 0;  // see Perturbation::holdSlack

    bool any() const {
        return pushSize != 0 || slopeDegrees != 0 || massFraction != 0 || outputNoise != 0 ||
               hold != 0;
    }
    // Whether the hold is weaker in `generation` than in the one before: a
    // harder task by design, not a stalled search.
    bool fading(long long generation) const {
        return hold != 0 && holdGenerations != 0 && generation > holdFrom &&
               generation <= holdFrom + holdGenerations;
    }
};

// The ranges options and run.json may give, well past what any body walks
// through: a shove of 2.5 m/s, a 30 degree hill, a figure a tenth of its
// mass, noise half as wide as an output's range.
inline constexpr double kMostTrainingPush = 10;
inline constexpr double kMostTrainingSlope = 30;
inline constexpr double kMostTrainingMass = 0.9;
inline constexpr double kMostTrainingNoise = 1;
inline constexpr double kMostTrainingHold = 10;
inline constexpr long long kMostHoldGenerations = 1000000000;
inline constexpr double kMostHoldCost = 1000000;
inline constexpr double kMostHoldSlack = 1;  // the sine of a lean

// When a training push may come: 5 to 15 s into the episode, or a quarter
// to three quarters of one shorter than 20 s.
inline constexpr double kEarliestTrainingPush = 5;
inline constexpr double kLatestTrainingPush = 15;

// The perturbation of the training episode of `key`, `seconds` long: drawn
// from the key alone, so that every process and every resume builds the
// same. Each part draws from a stream of its own, so that a run's pushes are
// the same whether or not its slopes vary too.
Perturbation trainingPerturbation(const TrainingPerturbations& ranges, const StartKey& key,
                                  double seconds);

}  // namespace gaitlab
