#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "evolve/robustness_suite.h"
#include "runner/job_runner.h"

namespace gaitlab {

// One suite test of a line a walker is asked to meet (docs/walker.md, "How
// a walker is judged"): the share of the starts it must stay upright to the
// end on, and the mean displacement it must reach. A line of several tests
// is rows in a row under the same words, each to be met.
struct WalkerLineTest {
    const char* line;  // the line's words, as the verdict names it
    const char* test;  // the suite test: SuiteTest::name, variant and size
    const char* variant;
    double size;
    int uprightPercent;        // of the starts, rounded up to whole starts
    double leastDisplacement;  // units, over every start; kAnyDisplacement asks none
};

inline constexpr double kAnyDisplacement = -std::numeric_limits<double>::infinity();

// The first line is the first row.
inline constexpr WalkerLineTest kWalkerLines[] = {
    {"the first line", "plain", "", 0, 90, 40},
    {"sideways pushes of 2 units/s", "push", "left", 2, 80, kAnyDisplacement},
    {"sideways pushes of 2 units/s", "push", "right", 2, 80, kAnyDisplacement},
    {"slopes of 3 degrees", "slope", "+3", 0, 80, kAnyDisplacement},
    {"slopes of 3 degrees", "slope", "-3", 0, 80, kAnyDisplacement},
};

// The lines are drawn for episodes of this long, on this many held-out starts.
inline constexpr double kWalkerLineSeconds = 20;
inline constexpr long long kWalkerLineStarts = 50;

bool isLineTest(const WalkerLineTest& row, const SuiteTest& test);

// The fewest of `starts` that are `percent` of them.
int requiredUpright(int percent, int starts);

// How one test of a line went.
struct LineTestResult {
    const WalkerLineTest* row = nullptr;
    SuiteSummary summary;
    int requiredUpright = 0;
    bool met = false;
};
LineTestResult judgeLineTest(const WalkerLineTest& row, const SuiteSummary& summary);

// The lines' tests a set of suite rows held, in the table's order.
struct WalkerVerdict {
    std::vector<LineTestResult> tests;

    // Every test of the table was judged.
    bool complete() const;
    bool firstLineMet() const;
    bool everyLineMet() const;
};

// Judges whichever of the lines' tests `rows` hold (every start of a test
// the suite ran counts), ignoring the rest.
WalkerVerdict linesVerdict(const std::vector<SuiteRow>& rows);

// Judges `weights` on the lines: their tests on held-out starts 0 ..
// kWalkerLineStarts - 1 of `seed`, through `runner`, one batch a test;
// `onTest` hears how many tests are done after each. Throws what the
// runner throws.
WalkerVerdict judgeWalker(const EpisodeSettings& episode, const std::vector<float>& weights,
                          std::uint64_t seed, JobRunner& runner,
                          const std::function<void(int done, int of)>& onTest = {});
// The episodes judgeWalker runs.
long long walkerJudgingEpisodes();

// The verdict in words: one line per line judged (its counts, met or not),
// then, when every line was judged, one sentence (meets every line, meets
// the first line and falls short of the others, falls short of the first).
std::vector<std::string> verdictLines(const WalkerVerdict& verdict);

// verdict.csv: a row per test judged.
std::string verdictCsv(const WalkerVerdict& verdict);
// Whether a verdict.csv's text says every line of the table was met; false
// for text that is not such a file.
bool verdictCsvMeetsEveryLine(const std::string& csv);

}  // namespace gaitlab
