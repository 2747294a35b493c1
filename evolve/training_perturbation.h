#pragma once

#include "episode/episode.h"
#include "episode/perturbation.h"
#include "humanoid/body_definition.h"

namespace gaitlab {

// Which way a training push goes.
enum class PushWays { Any, Sideways };
inline constexpr auto kPushWayNames = nameTable<PushWays>(
    "push ways", {{PushWays::Any, "any", "any way round"},
                  {PushWays::Sideways, "sideways",
                   "within 45 degrees of the figure's left or right, where only a step across "
                   "catches it"}});

// What a run does to its training episodes so that it learns to cope: each
// range 0 leaves its part alone, and all 0 leaves every episode as it was.
struct TrainingPerturbations {
    double pushSize = 0;   // pushes of up to this many units/s, pushCount an episode
    double pushLeast = 0;  // and of at least this share of pushSize
    int pushCount = 1;
    PushWays pushWays = PushWays::Any;
    double slopeDegrees = 0;  // the ground sloped by up to this, either way along z
    double slopeLeast = 0;    // and by at least this share of slopeDegrees
    double massFraction = 0;  // every mass times 1 - this to 1 + this
    double outputNoise = 0;   // standard deviation of the noise on each output
    // Training episodes this many seconds long at first (0: as long as the
    // run's), lengthening evenly to the run's over secondsGenerations
    // generations that walk them (0: they stay this long). A search scored on 20 s learns to stand
    // still, since a first step that falls earns less than standing; over a
    // few seconds a step that falls late still pays, and as the episodes
    // lengthen the steps must keep the figure up for longer.
    double firstSeconds = 0;
    long long secondsGenerations = 0;
    // Pushes, slopes, masses and noise grow with the training episodes, from
    // none at firstSeconds to their whole ranges at the run's length: a
    // search that must stay up under every push before it has learnt a
    // step lengthens its days slowly, and some seeds never reach the
    // whole task.
    bool ramp = false;

    // Whether anything makes the task harder: what perturbed validation draws from.
    bool perturbs() const {
        return pushSize != 0 || slopeDegrees != 0 || massFraction != 0 || outputNoise != 0;
    }
};

// Far more pushes than a training episode's ten seconds of them could tell apart.
inline constexpr int kMostTrainingPushes = 100;

// How long training episodes are after `walked` generations that walked
// them, in a run whose episodes are `seconds` long; exactly `seconds`
// without a shorter start. The length grows only as the search walks it: a
// fixed schedule outran the seeds that learn to step late.
double trainingSeconds(const TrainingPerturbations& ranges, long long walked, double seconds);

// Each real range a run may train under, once: its option, its run.json key
// (written only when not 0, so that a run without it keeps the settings, and
// the digest, it had before the range existed), its bound and its help. The
// bounds lie well past what any body walks through: a shove of 2.5 m/s, a
// 30 degree hill, a figure a tenth of its mass, noise half as wide as an
// output's range.
struct TrainingRange {
    const char* option;
    const char* key;
    double TrainingPerturbations::*member;
    // The body recipe's field that gives the range when the option is not
    // given, and its name in the body file, or null.
    double BodyDefinition::Evolution::*recipe;
    const char* recipeKey;
    double most;
    const char* valueName;
    const char* help;
};
inline constexpr TrainingRange kTrainingRanges[] = {
    {"--train-push", "train_push", &TrainingPerturbations::pushSize,
     &BodyDefinition::Evolution::trainPush, "trainPush", 10, "SIZE",
     "Push each training episode once, 5 to 15 s in, any way round, by up to SIZE units/s "
     "(default 0: none)"},
    {"--train-push-least", "train_push_least", &TrainingPerturbations::pushLeast,
     &BodyDefinition::Evolution::trainPushLeast, "trainPushLeast", 1, "FRAC",
     "Training pushes are at least FRAC of --train-push's size, so that more of them are as "
     "hard as the largest (default 0: any size up to it)"},
    {"--train-slope", "train_slope", &TrainingPerturbations::slopeDegrees,
     &BodyDefinition::Evolution::trainSlope, "trainSlope", 30, "DEG",
     "Slope each training episode's ground by up to DEG degrees up or down along the walk "
     "(default 0)"},
    {"--train-slope-least", "train_slope_least", &TrainingPerturbations::slopeLeast,
     &BodyDefinition::Evolution::trainSlopeLeast, "trainSlopeLeast", 1, "FRAC",
     "Training slopes are at least FRAC of --train-slope's, up or down (default 0: any slope up "
     "to it)"},
    {"--train-mass", "train_mass", &TrainingPerturbations::massFraction,
     &BodyDefinition::Evolution::trainMass, "trainMass", 0.9, "FRAC",
     "Scale each training episode's masses by 1-FRAC to 1+FRAC (default 0)"},
    {"--train-noise", "train_noise", &TrainingPerturbations::outputNoise,
     &BodyDefinition::Evolution::trainNoise, "trainNoise", 1, "SIGMA",
     "Normal noise of this deviation on every output in training episodes (default 0)"},
    {"--train-seconds", "train_seconds", &TrainingPerturbations::firstSeconds, nullptr, nullptr,
     kLongestEpisode, "S",
     "Training episodes start S seconds long and lengthen evenly to --seconds over "
     "--train-seconds-generations; validation is always --seconds long (default 0: as long as "
     "--seconds)"},
};

// The ranges a generation whose training episodes are `trainingSeconds`
// long draws from, in a run whose episodes are `seconds` long: the whole
// ranges, or with `ramp` the share of the lengthening done.
TrainingPerturbations rampedRanges(const TrainingPerturbations& ranges, double trainingSeconds,
                                   double seconds);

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
