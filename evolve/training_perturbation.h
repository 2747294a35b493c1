#pragma once

#include "episode/episode.h"
#include "episode/perturbation.h"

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
    // A generation walks its day when a candidate stays up to its end on at
    // least this share of the starts, stepping at least once a second. Every
    // start, as at first, stalls the days once the pushes grow: most runs
    // ended with their days short of the run's and their pushes short of
    // their range.
    double lengthenUpright = 1;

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

// How far the pushes, slopes and fall price have grown in a generation
// whose training episodes are `trainingSeconds` long, in a run whose
// episodes are `seconds` long: 1 without `ramp`.
double rampShare(const TrainingPerturbations& ranges, double trainingSeconds, double seconds);

// How many of `starts` a candidate must stay up on for its generation to walk its day.
int uprightToLengthen(const TrainingPerturbations& ranges, int starts);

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
