#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "episode/episode.h"
#include "names/name_table.h"
#include "runner/job_runner.h"

namespace gaitlab {

// The parts of the robustness suite, each of which can be run alone.
enum class SuitePart { All, Plain, Pushes, Ground, Body, Tracking };
inline constexpr auto kSuitePartNames = nameTable<SuitePart>(
    "suite",
    {{SuitePart::All, "all", "every part below"},
     {SuitePart::Plain, "plain", "the starts as they are"},
     {SuitePart::Pushes, "pushes", "0.1 s pushes on the torso of 0.5 to 4 units/s, four ways"},
     {SuitePart::Ground, "ground", "slopes of +-3 and +-6 degrees, half the friction"},
     {SuitePart::Body, "body", "every mass x0.8 and x1.2, noise of 0.05 on the outputs"},
     {SuitePart::Tracking, "tracking",
      "for a body that senses commands (and in all for one): speeds of 0 to 4 units/s and "
      "turns of 0.3 and 0.6 rad/s each way, held and switched half way"}});

// One test of the suite: a name for the table and the csv, and what it does
// to every start. A push's time is drawn per start from its hash, so only
// its size and direction are the test's.
struct SuiteTest {
    std::string name;     // "push", "slope", ...
    std::string variant;  // "left", "+3", "x0.8", or "" for plain
    double size = 0;      // a push's change of velocity, units/s; else 0
    Perturbation perturbation;
    double pushSideways = 0, pushForward = 0;  // the push's direction, unit length
    // A tracking test's commands, the same on every start; none for the
    // others, whose starts draw their own as the run's did.
    CommandSchedule commands = {};
    double radius = 0;  // the turning radius its turn asks for; 0 for none
};

// The tests of a part, in the order the table lists them; the tracking
// part's are trackingTests'.
std::vector<SuiteTest> suiteTests(SuitePart part);

// What the tracking tests ask: each speed along a straight heading, and a
// turn each way at each rate while walking at kTrackingTurnSpeed. Each is
// held from the start, and switched to half way from standing still (from
// kTrackingTurnSpeed straight on, for a turn or for standing).
inline constexpr double kTrackingSpeeds[] = {0, 1, 2, 3, 4};
inline constexpr double kTrackingTurns[] = {0.3, 0.6};
inline constexpr double kTrackingTurnSpeed = 2;
// The tests of a network whose body senses commands, in episodes `seconds` long.
std::vector<SuiteTest> trackingTests(double seconds);
// The tests `part` holds for a network whose body senses commands or not.
std::vector<SuiteTest> suiteTestsFor(SuitePart part, bool sensesCommands, double seconds);

// The sizes of the pushes, in units/s (a unit is a quarter metre).
inline constexpr double kSuitePushSizes[] = {0.5, 1, 2, 3, 4};

// The perturbation a test makes on the start of `key`: its own, with a push
// at a time drawn from (key, test) between a quarter and three quarters of
// the episode (5 to 15 s of 20).
Perturbation suitePerturbation(const SuiteTest& test, const StartKey& key, double seconds);

// The tests a walker that stays up must pass beside the plain task, the
// plain task first: sideways pushes of 2 units/s both ways and slopes of 3
// degrees up and down, on which sturdy validation chooses champions
// (docs/evolution.md); the tests of the walker's lines (walker_lines.h), in
// their order.
std::vector<SuiteTest> sturdyTests();

struct SuiteRow {
    const SuiteTest* test = nullptr;
    long long start = 0;
    EpisodeResult result;
};

// Every test of `part` on held-out starts 0 .. starts - 1 of `seed`, through
// `runner`. Rows come test by test, start by start.
std::vector<SuiteRow> runSuite(const std::vector<SuiteTest>& tests, const EpisodeSettings& episode,
                               const std::vector<float>& weights, std::uint64_t seed,
                               long long starts, JobRunner& runner);

// What the table says of one test.
struct SuiteSummary {
    int upright = 0;
    int starts = 0;
    double meanDisplacement = 0;
    double meanFootLifts = 0;
    int fallsSideways = 0, fallsForward = 0, fallsBack = 0;
    int other = 0;  // ended otherwise: skated, flew, invalid
    // Under commands, means over the starts of each episode's measures, and
    // the turning radius of those that turned (NaN when none did).
    double meanSpeedError = 0, meanHeadingError = 0;
    double meanRadius = 0;
    double survival() const { return starts ? static_cast<double>(upright) / starts : 0; }
};
// The radius an episode turned at, its path over the angle it turned
// through; NaN for one that turned less than a tenth of a radian.
double turningRadius(const EpisodeResult& result);
SuiteSummary summarise(const std::vector<SuiteRow>& rows, const SuiteTest& test);

// A survival rate a push size counts as withstood at.
inline constexpr double kWithstoodSurvival = 0.8;

// The csv: one line per episode; `tracking`, for a network whose body
// senses commands, with how each followed its commands.
std::string suiteCsvHeader(bool tracking = false);
std::string suiteCsvLine(const SuiteRow& row, bool tracking = false);

}  // namespace gaitlab
