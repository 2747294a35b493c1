/*
 * Builds the conditions a network is tested under, runs each of them over a range of numbered
 * starts as one batch of episode jobs, and condenses the results into summaries and CSV text. A
 * list of tests comes from suiteTestsFor or sturdyTests, runSuite pairs every test with every
 * start, and summarise and suiteCsvLine read the rows it returns. Rows point at the caller's tests
 * instead of copying them, so that vector must outlive the rows and must not reallocate while they
 * are in use.
 */
#include "evolve/robustness_suite.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "episode/start_hash.h"
#include "evolve/episode_job.h"
#include "evolve/walker_lines.h"
#include "io/checksum.h"

namespace gaitlab {

namespace {

// The direction is kept apart from the size, and the perturbation stays empty: when the push comes
// depends on the start, so suitePerturbation adds it for each episode.
SuiteTest pushTest(const char* direction, double sideways, double forward, double size) {
    return SuiteTest{.name = "push",
                     .variant = direction,
                     .size = size,
                     .perturbation = {},
                     .pushSideways = sideways,
                     .pushForward = forward};
}

SuiteTest plainTest(const char* name, const char* variant, Perturbation perturbation) {
    return SuiteTest{.name = name, .variant = variant, .perturbation = std::move(perturbation)};
}

Perturbation slope(double degrees) {
    Perturbation p;
    p.slopeDegrees = degrees;
    return p;
}

}  // namespace

// SuitePart::Tracking matches none of the branches and gives an empty list; suiteTestsFor adds
// those tests.
std::vector<SuiteTest> suiteTests(SuitePart part) {
    std::vector<SuiteTest> tests;
    const bool all = part == SuitePart::All;
    if (all || part == SuitePart::Plain) tests.push_back(plainTest("plain", "", {}));
    if (all || part == SuitePart::Pushes) {
        const struct {
            const char* name;
            double sideways, forward;
        } directions[] = {{"left", 1, 0}, {"right", -1, 0}, {"forward", 0, 1}, {"back", 0, -1}};
        // Sizes vary fastest, so the points of one direction's survival curve lie next to each
        // other.
        for (const auto& d : directions) {
            for (double size : kSuitePushSizes) {
                tests.push_back(pushTest(d.name, d.sideways, d.forward, size));
            }
        }
    }
    if (all || part == SuitePart::Ground) {
        for (double degrees : {3.0, -3.0, 6.0, -6.0}) {
            char variant[16];
            // The forced sign gives +3, -3, +6 and -6, which tells uphill and downhill variants
            // apart in the same style.
            std::snprintf(variant, sizeof variant, "%+g", degrees);
            tests.push_back(plainTest("slope", variant, slope(degrees)));
        }
        Perturbation slippery;
        slippery.friction = 0.5;
        tests.push_back(plainTest("friction", "x0.5", slippery));
    }
    if (all || part == SuitePart::Body) {
        for (double scale : {0.8, 1.2}) {
            Perturbation heavier;
            heavier.mass = scale;
            tests.push_back(plainTest("mass", scale < 1 ? "x0.8" : "x1.2", heavier));
        }
        Perturbation noisy;
        noisy.outputNoise = 0.05;
        tests.push_back(plainTest("noise", "0.05", noisy));
    }
    return tests;
}

std::vector<SuiteTest> trackingTests(double seconds) {
    // The step at which the switching tests change their command: 20 seconds give step 600, the
    // middle of an episode that runs 60 steps a second.
    const int half = static_cast<int>(std::lround(seconds * 30));
    const auto test = [](const char* name, double value, CommandSchedule commands, double radius) {
        char variant[16];
        // A positive radius marks a turning test, whose value is a rate with a direction and so
        // prints its sign; speeds print without one.
        std::snprintf(variant, sizeof variant, radius > 0 ? "%+g" : "%g", value);
        return SuiteTest{.name = name,
                         .variant = variant,
                         .perturbation = {},
                         .commands = std::move(commands),
                         .radius = radius};
    };
    std::vector<SuiteTest> tests;
    for (double speed : kTrackingSpeeds) {
        tests.push_back(test("speed", speed, {{.step = 0, .speed = speed}}, 0));
    }
    for (double speed : kTrackingSpeeds) {
        // The first command has to differ from the target for there to be a change to follow: a
        // target of 0 starts from the turning speed, every other target from standstill.
        const double before = speed == 0 ? kTrackingTurnSpeed : 0;
        tests.push_back(test("to-speed", speed,
                             {{.step = 0, .speed = before}, {.step = half, .speed = speed}}, 0));
    }
    for (const bool switched : {false, true}) {
        for (double rate : kTrackingTurns) {
            for (double way : {1.0, -1.0}) {
                const CommandChange turn{.step = switched ? half : 0,
                                         .speed = kTrackingTurnSpeed,
                                         .turnRate = way * rate};
                CommandSchedule commands{turn};
                if (switched) {
                    // The straight stretch goes in front of the turn, which keeps the schedule in
                    // ascending order of steps.
                    commands.insert(commands.begin(),
                                    CommandChange{.step = 0, .speed = kTrackingTurnSpeed});
                }
                // Radius is speed over turn rate, so speed 1 at rate 0.5 gives 2. It uses the
                // unsigned rate, so both ways share one positive radius, and a rate of 0 has no
                // place in kTrackingTurns.
                tests.push_back(test(switched ? "to-turn" : "turn", way * rate, std::move(commands),
                                     kTrackingTurnSpeed / rate));
            }
        }
    }
    return tests;
}

// Asking for Tracking alone with a network that does not sense commands gives an empty list.
std::vector<SuiteTest> suiteTestsFor(SuitePart part, bool sensesCommands, double seconds) {
    std::vector<SuiteTest> tests = suiteTests(part);
    if (sensesCommands && (part == SuitePart::All || part == SuitePart::Tracking)) {
        const std::vector<SuiteTest> tracking = trackingTests(seconds);
        tests.insert(tests.end(), tracking.begin(), tracking.end());
    }
    return tests;
}

// Arc length over angle: a path of 6 with a turn of -2 gives 3. Near zero turn the quotient would
// grow without bound, so below 0.1 the answer is NaN, which summarise leaves out of its mean.
double turningRadius(const EpisodeResult& result) {
    if (std::fabs(result.turned) < 0.1) return std::nan("");
    return result.path / std::fabs(result.turned);
}

Perturbation suitePerturbation(const SuiteTest& test, const StartKey& key, double seconds) {
    Perturbation p = test.perturbation;
    if (test.size > 0) {
        // Each direction's times are its own draws, the same in any process;
        // its sizes share them, so that along a survival curve only the size
        // changes.
        const std::string name = test.name + "/" + test.variant;
        StartStream stream(StartKey{key.runSeed ^ fnv1a64(name), key.generation, key.start});
        // The push falls in the middle half of the episode, between 5 and 15 seconds of a
        // 20-second one. It is added to whatever the test's own perturbation holds.
        p.pushes.push_back(Push{.at = stream.uniform(0.25 * seconds, 0.75 * seconds),
                                .sideways = test.pushSideways * test.size,
                                .forward = test.pushForward * test.size});
    }
    return p;
}

// The order follows kWalkerLines, then the suite. These are copies, so rows made from them match
// only elements of the returned vector.
std::vector<SuiteTest> sturdyTests() {
    const std::vector<SuiteTest> all = suiteTests(SuitePart::All);
    std::vector<SuiteTest> tests;
    for (const WalkerLineTest& line : kWalkerLines) {
        for (const SuiteTest& test : all) {
            if (isLineTest(line, test)) tests.push_back(test);
        }
    }
    return tests;
}

std::vector<SuiteRow> runSuite(const std::vector<SuiteTest>& tests, const EpisodeSettings& episode,
                               const std::vector<float>& weights, std::uint64_t seed,
                               long long starts, JobRunner& runner) {
    std::vector<std::string> jobs;
    std::vector<SuiteRow> rows;
    for (const SuiteTest& test : tests) {
        for (long long k = 0; k < starts; ++k) {
            // Every test gets the same start keys, so differences between tests come from the
            // conditions and not from the starts.
            EpisodeJob job{episode, StartKey{seed, kHeldOutGeneration, k}, weights};
            job.settings.perturbation = suitePerturbation(test, job.key, episode.seconds);
            // A test without commands keeps the schedule the episode settings came with.
            if (!test.commands.empty()) job.settings.schedule = test.commands;
            jobs.push_back(encodeJob(job));
            rows.push_back(SuiteRow{.test = &test, .start = k, .result = {}});
        }
    }
    const std::vector<std::string> results = runner.run(jobs);
    // Jobs and rows were appended in step, so result i belongs to row i; this relies on the runner
    // returning one result per job, in job order.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].result = decodeResult(results[i]);
    return rows;
}

SuiteSummary summarise(const std::vector<SuiteRow>& rows, const SuiteTest& test) {
    SuiteSummary s;
    for (const SuiteRow& row : rows) {
        // Tests are matched by address: an equal copy of a test would match no row.
        if (row.test != &test) continue;
        const EpisodeResult& r = row.result;
        ++s.starts;
        s.upright += r.outcome == Outcome::Upright;
        s.meanDisplacement += r.displacement;
        s.meanFootLifts += r.footLifts;
        switch (r.fall) {
            case FallDirection::Left:
            case FallDirection::Right:
                ++s.fallsSideways;
                break;
            case FallDirection::Forward:
                ++s.fallsForward;
                break;
            case FallDirection::Back:
                ++s.fallsBack;
                break;
            case FallDirection::None:
                // Counts episodes that ended other than upright yet have no fall direction.
                s.other += r.outcome != Outcome::Upright;
                break;
        }
    }
    int turnedStarts = 0;
    for (const SuiteRow& row : rows) {
        if (row.test != &test) continue;
        s.meanSpeedError += row.result.speedError;
        s.meanHeadingError += row.result.headingError;
        const double radius = turningRadius(row.result);
        if (!std::isnan(radius)) {
            s.meanRadius += radius;
            ++turnedStarts;
        }
    }
    // The radius has a divisor of its own: radii of 2, NaN and 4 average to 3, while the errors of
    // those rows are divided by three starts. NaN means that no start turned enough.
    s.meanRadius = turnedStarts > 0 ? s.meanRadius / turnedStarts : std::nan("");
    if (s.starts > 0) {
        s.meanDisplacement /= s.starts;
        s.meanFootLifts /= s.starts;
        s.meanSpeedError /= s.starts;
        s.meanHeadingError /= s.starts;
    }
    return s;
}

// Takes the same flag as suiteCsvLine, and the two must agree in column order and number: 10
// columns, or 14 with tracking.
std::string suiteCsvHeader(bool tracking) {
    return std::string(
               "test,variant,size,start,outcome,fall,seconds,displacement,foot_lifts,"
               "fitness") +
           (tracking ? ",speed_error,heading_error,path,turned\n" : "\n");
}

std::string suiteCsvLine(const SuiteRow& row, bool tracking) {
    const EpisodeResult& r = row.result;
    char line[384];
    const int length = std::snprintf(
        line, sizeof line, "%s,%s,%g,%lld,%s,%s,%.4f,%.6f,%d,%.6f", row.test->name.c_str(),
        row.test->variant.c_str(), row.test->size, row.start, kOutcomeNames.name(r.outcome),
        kFallDirectionNames.name(r.fall), r.seconds, r.displacement, r.footLifts, r.fitness);
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
    // error; the check keeps the offset inside the buffer and the remaining size positive.
    if (tracking && length > 0 && length < static_cast<int>(sizeof line)) {
        std::snprintf(line + length, sizeof line - length, ",%.6f,%.6f,%.6f,%.6f", r.speedError,
                      r.headingError, r.path, r.turned);
    }
    return std::string(line) + "\n";
}

}  // namespace gaitlab
