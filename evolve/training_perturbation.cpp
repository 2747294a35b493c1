#include "evolve/training_perturbation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "episode/start_hash.h"
#include "io/checksum.h"

namespace gaitlab {

namespace {

// The part's name is hashed into the run seed, so "train-push" and "train-slope" draw from
// separate streams for the same start; renaming one changes its draws.
StartStream streamOf(const char* part, const StartKey& key) {
    return StartStream(StartKey{key.runSeed ^ fnv1a64(part), key.generation, key.start});
}

}  // namespace

double trainingSeconds(const TrainingPerturbations& ranges, long long walked, double seconds) {
    if (ranges.firstSeconds == 0 || ranges.firstSeconds >= seconds) return seconds;
    if (ranges.secondsGenerations == 0) return ranges.firstSeconds;
    const double done =
        std::min(1.0, static_cast<double>(walked) / static_cast<double>(ranges.secondsGenerations));
    // Whole steps of the episode's clock, so that every candidate of a
    // generation runs the same number of steps.
    const double length = ranges.firstSeconds + done * (seconds - ranges.firstSeconds);
    // With a first length of 4 s, a full one of 20 s and 1 of 300 generations walked, 4.0533 s is
    // 243.2 steps, which rounds to 243, or 4.05 s.
    return std::min(seconds, std::round(length * 60) / 60);
}

double rampShare(const TrainingPerturbations& ranges, double trainingSeconds, double seconds) {
    if (!ranges.ramp || ranges.firstSeconds == 0 || ranges.firstSeconds >= seconds) return 1;
    return std::clamp((trainingSeconds - ranges.firstSeconds) / (seconds - ranges.firstSeconds),
                      0.0, 1.0);
}

int uprightToLengthen(const TrainingPerturbations& ranges, int starts) {
    // A hair under the share's product, so that 0.75 of 8 is 6 and not 7.
    return std::clamp(static_cast<int>(std::ceil(ranges.lengthenUpright * starts - 1e-9)), 1,
                      starts);
}

TrainingPerturbations rampedRanges(const TrainingPerturbations& ranges, double trainingSeconds,
                                   double seconds) {
    const double share = rampShare(ranges, trainingSeconds, seconds);
    if (share == 1) return ranges;
    TrainingPerturbations r = ranges;
    r.pushSize *= share;
    r.slopeDegrees *= share;
    r.massFraction *= share;
    r.outputNoise *= share;
    return r;
}

Perturbation trainingPerturbation(const TrainingPerturbations& ranges, const StartKey& key,
                                  double seconds) {
    Perturbation p;
    for (int k = 0; ranges.pushSize > 0 && k < ranges.pushCount; ++k) {
        // The first push draws from the stream a run of one push has always
        // drawn from, so that adding pushes leaves it where it was.
        const std::string part = k == 0 ? "train-push" : "train-push-" + std::to_string(k + 1);
        StartStream stream = streamOf(part.c_str(), key);
        const double at = stream.uniform(std::min(kEarliestTrainingPush, 0.25 * seconds),
                                         std::min(kLatestTrainingPush, 0.75 * seconds));
        // Any way round, from straight ahead towards the figure's left: the
        // suite's four directions are then four of the many training met.
        // Sideways, the same draw is folded into the quarters about the
        // left and the right, so that both ways keep the stream's draws.
        double angle = stream.uniform(0, 2 * M_PI);
        if (ranges.pushWays == PushWays::Sideways) {
            const double turn = angle / (2 * M_PI);
            const double side = turn < 0.5 ? M_PI / 2 : 3 * M_PI / 2;
            angle = side + (std::fmod(turn * 2, 1.0) - 0.5) * M_PI / 2;
        }
        const double size = stream.uniform(ranges.pushLeast * ranges.pushSize, ranges.pushSize);
        p.pushes.push_back(
            Push{.at = at, .sideways = size * std::sin(angle), .forward = size * std::cos(angle)});
    }
    std::stable_sort(p.pushes.begin(), p.pushes.end(),
                     [](const Push& a, const Push& b) { return a.at < b.at; });
    if (ranges.slopeDegrees > 0) {
        p.slopeDegrees =
            streamOf("train-slope", key).uniform(-ranges.slopeDegrees, ranges.slopeDegrees);
        // The same draw lifted away from the flat, up or down as it was.
        if (ranges.slopeLeast > 0) {
            p.slopeDegrees = std::copysign(ranges.slopeLeast * ranges.slopeDegrees +
                                               (1 - ranges.slopeLeast) * std::abs(p.slopeDegrees),
                                           p.slopeDegrees);
        }
    }
    if (ranges.massFraction > 0) {
        p.mass =
            streamOf("train-mass", key).uniform(1 - ranges.massFraction, 1 + ranges.massFraction);
    }
    p.outputNoise = ranges.outputNoise;
    return p;
}

}  // namespace gaitlab
