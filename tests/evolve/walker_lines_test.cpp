// The walker's lines: each test judged at its edges, the verdict in words
// and in verdict.csv, and a real walker judged through the pool; and when a
// run that stops once it walks judges its champion.
#include "evolve/walker_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/walker_champion.h"
#include "evolve/episode_job.h"
#include "evolve/walk_watch.h"
#include "runner/worker_pool.h"

namespace gaitlab {
namespace {

const WalkerLineTest& row(const char* test, const char* variant) {
    for (const WalkerLineTest& r : kWalkerLines) {
        if (std::string(r.test) == test && std::string(r.variant) == variant) return r;
    }
    throw std::invalid_argument(std::string("no line test ") + test + " " + variant);
}

SuiteSummary summary(int upright, int starts, double displacement) {
    SuiteSummary s;
    s.upright = upright;
    s.starts = starts;
    s.meanDisplacement = displacement;
    return s;
}

TEST(WalkerLines, EachTestIsMetAtItsEdgeAndNotBelow) {
    const struct {
        const char* test;
        const char* variant;
        int upright, starts;
        double displacement;
        int required;
        bool met;
    } cases[] = {
        {"plain", "", 45, 50, 40, 45, true},     // both at the line
        {"plain", "", 44, 50, 72.6, 45, false},  // a start short
        {"plain", "", 45, 50, 39.9, 45, false},  // not far enough
        {"plain", "", 50, 50, -60, 45, false},   // backwards is no walk
        {"plain", "", 18, 20, 40, 18, true},     // 90 % of other counts
        {"push", "left", 40, 50, 0, 40, true},   // 80 %
        {"push", "right", 39, 50, 70, 40, false},
        {"push", "left", 40, 50, -5, 40, true},  // a push asks no distance
        {"slope", "+3", 6, 7, 1, 6, true},       // 5.6 starts is 6
        {"slope", "-3", 5, 7, 1, 6, false},
        {"slope", "-3", 0, 0, 0, 0, false},  // nothing judged is nothing met
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.test) + " " + c.variant + " " + std::to_string(c.upright) +
                     " of " + std::to_string(c.starts) + ", " + std::to_string(c.displacement));
        const LineTestResult r =
            judgeLineTest(row(c.test, c.variant), summary(c.upright, c.starts, c.displacement));
        EXPECT_EQ(r.requiredUpright, c.required);
        EXPECT_EQ(r.met, c.met);
    }
}

// Every line's tests at once, as the table orders them: plain, pushes
// left and right, slopes up and down.
WalkerVerdict verdictOf(std::vector<SuiteSummary> summaries) {
    WalkerVerdict v;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        v.tests.push_back(judgeLineTest(kWalkerLines[i], summaries[i]));
    }
    return v;
}

TEST(WalkerLines, TheVerdictSaysWhichLinesAreMet) {
    const SuiteSummary walks = summary(49, 50, 72.6), stands = summary(50, 50, 0.1);
    const SuiteSummary withstands = summary(43, 50, 67.6), falls = summary(12, 50, 20);
    const struct {
        std::vector<SuiteSummary> tests;
        bool first, every;
        std::string sentence;  // "" when the verdict has none
    } cases[] = {
        {{walks, withstands, withstands, withstands, withstands}, true, true, "meets every line"},
        {{walks, withstands, falls, withstands, withstands},
         true,
         false,
         "meets the first line, falls short of sideways pushes of 2 units/s"},
        {{walks, falls, withstands, withstands, falls},
         true,
         false,
         "meets the first line, falls short of sideways pushes of 2 units/s and slopes of 3 "
         "degrees"},
        {{stands, withstands, withstands, withstands, withstands},
         false,
         false,
         "falls short of the first line"},
        // A part of the suite: no sentence on the lines it did not test.
        {{walks}, true, false, ""},
    };
    for (const auto& c : cases) {
        const WalkerVerdict v = verdictOf(c.tests);
        const std::vector<std::string> lines = verdictLines(v);
        SCOPED_TRACE(lines.back());
        EXPECT_EQ(v.firstLineMet(), c.first);
        EXPECT_EQ(v.everyLineMet(), c.every);
        // A line per line judged, and the sentence.
        const std::size_t judgedLines = c.tests.size() == 1 ? 1 : 3;
        ASSERT_EQ(lines.size(), judgedLines + (c.sentence.empty() ? 0 : 1));
        if (!c.sentence.empty()) {
            EXPECT_EQ(lines.back(), c.sentence);
        }
    }
    EXPECT_EQ(verdictLines(verdictOf({walks}))[0],
              "the first line: 49 of 50 upright (45 asked), mean displacement 72.60 (40 asked): "
              "met");
    EXPECT_EQ(verdictLines(verdictOf({walks, withstands, falls, walks, walks}))[1],
              "sideways pushes of 2 units/s: left 43 of 50 upright (40 asked); right 12 of 50 "
              "upright (40 asked): not met");
}

TEST(WalkerLines, VerdictCsvHasARowPerTestAndSaysWhetherEveryLineWasMet) {
    const SuiteSummary walks = summary(49, 50, 72.6), withstands = summary(40, 50, -1.5);
    const std::string every = verdictCsv(verdictOf({walks, withstands, withstands, walks, walks}));
    EXPECT_EQ(every,
              "test,variant,upright,starts,mean_displacement,required_upright,"
              "required_displacement,met\n"
              "plain,,49,50,72.600000,45,40,yes\n"
              "push,left,40,50,-1.500000,40,,yes\n"
              "push,right,40,50,-1.500000,40,,yes\n"
              "slope,+3,49,50,72.600000,40,,yes\n"
              "slope,-3,49,50,72.600000,40,,yes\n");
    EXPECT_TRUE(verdictCsvMeetsEveryLine(every));
    const struct {
        const char* why;
        std::string csv;
    } notMet[] = {
        {"a test not met",
         verdictCsv(verdictOf({walks, withstands, summary(39, 50, 0), walks, walks}))},
        {"a part of the suite", verdictCsv(verdictOf({walks}))},
        {"cut short", every.substr(0, every.size() - 10)},
        {"a row too many", every + "slope,-3,49,50,72.600000,40,,yes\n"},
        {"another header", "test,met\n" + every.substr(every.find('\n') + 1)},
        {"empty", ""},
    };
    for (const auto& c : notMet) EXPECT_FALSE(verdictCsvMeetsEveryLine(c.csv)) << c.why;
}

// The rows of a suite run, as eval --suite has them: the lines' tests are
// found among the others and counted start by start.
TEST(WalkerLines, TheSuitesRowsAreJudgedOnTheLinesTestsAlone) {
    const std::vector<SuiteTest> tests = suiteTests(SuitePart::All);
    std::vector<SuiteRow> rows;
    for (const SuiteTest& test : tests) {
        for (int k = 0; k < 10; ++k) {
            SuiteRow r{.test = &test, .start = k, .result = {}};
            // Upright on 9 of 10 plain starts walking 40 on average, on 8 of 10 elsewhere.
            const int falls = test.name == "plain" ? 1 : 2;
            r.result.outcome = k < falls ? Outcome::Fell : Outcome::Upright;
            r.result.displacement = test.name == "plain" ? 40 + (k == 0 ? -9 : 1) : 0;
            rows.push_back(r);
        }
    }
    const WalkerVerdict v = linesVerdict(rows);
    ASSERT_EQ(v.tests.size(), std::size(kWalkerLines));
    for (std::size_t i = 0; i < v.tests.size(); ++i) {
        EXPECT_EQ(v.tests[i].row, &kWalkerLines[i]);
        EXPECT_EQ(v.tests[i].summary.starts, 10);
    }
    EXPECT_EQ(v.tests[0].summary.upright, 9);
    EXPECT_DOUBLE_EQ(v.tests[0].summary.meanDisplacement, 40);
    EXPECT_TRUE(v.everyLineMet());
    EXPECT_TRUE(linesVerdict({}).tests.empty());
}

// Seed 4's champion meets every line on seed 99's held-out starts, with the
// counts docs/walker.md gives.
TEST(WalkerLines, TheDocumentedChampionMeetsEveryLine) {
    WorkerPool pool(4, runEpisodeJob);
    int told = 0;
    const WalkerVerdict v =
        judgeWalker(EpisodeSettings{}, kWalkerChampion, 99, pool, [&told](int done, int of) {
            EXPECT_EQ(done, ++told);
            EXPECT_EQ(of, 5);
        });
    EXPECT_EQ(told, 5);
    ASSERT_EQ(v.tests.size(), 5u);
    const int upright[] = {49, 43, 45, 49, 43};
    for (std::size_t i = 0; i < v.tests.size(); ++i) {
        EXPECT_EQ(v.tests[i].summary.upright, upright[i]) << kWalkerLines[i].variant;
        EXPECT_EQ(v.tests[i].summary.starts, 50);
    }
    EXPECT_NEAR(v.tests[0].summary.meanDisplacement, 72.6, 0.05);
    EXPECT_TRUE(v.everyLineMet());
}

// A runner that counts the episodes it is given and scores each as a walk.
class WalkingRunner : public JobRunner {
  public:
    std::vector<std::string> run(const std::vector<std::string>& jobs) override {
        episodes += static_cast<long long>(jobs.size());
        EpisodeResult walked;
        walked.outcome = Outcome::Upright;
        walked.displacement = 50;
        return std::vector<std::string>(jobs.size(), encodeResult(walked));
    }
    int workerCount() const override { return 1; }
    long long episodes = 0;
};

// The watch judges at the generations that take the run past a multiple
// of its interval, and only a champion it has not judged; a watch that
// starts mid-run (a resume) judges at the same generations.
TEST(WalkWatch, JudgesAChangedChampionAtEachIntervalOfTheRunsEpisodes) {
    const long long every = WalkWatch::episodesBetween();
    EXPECT_EQ(every, kWatchedEpisodesPerJudging * walkerJudgingEpisodes());
    const std::vector<float> first(135, 0.5f), second(135, -0.5f);
    const struct {
        long long evaluations;  // after the generation
        const std::vector<float>* champion;
        bool judged;
    } generations[] = {
        {every / 2, &first, false},      {every - 1, &first, false},
        {every + 30, &first, true},      {every + 200, &second, false},
        {2 * every - 1, &second, false}, {2 * every, &second, true},
        {3 * every + 5, &second, false},  // the same champion: judged already
        {4 * every + 5, &first, true},
    };
    WalkWatch watch(EpisodeSettings{}, 1, 0);
    WalkingRunner runner;
    long long judged = 0;
    for (std::size_t g = 0; g < std::size(generations); ++g) {
        const auto& gen = generations[g];
        const std::optional<WalkerVerdict> v =
            watch.afterGeneration(gen.evaluations, *gen.champion, runner);
        EXPECT_EQ(v.has_value(), gen.judged) << "generation " << g;
        if (v) {
            EXPECT_TRUE(v->everyLineMet());
        }
        judged += gen.judged ? walkerJudgingEpisodes() : 0;
        EXPECT_EQ(runner.episodes, judged) << "generation " << g;
        EXPECT_EQ(watch.judgedEpisodes(), judged);
    }
    EXPECT_NE(watch.lastVerdictOf(first), nullptr);
    EXPECT_EQ(watch.lastVerdictOf(second), nullptr);
    // Resumed after the first four generations: the next judging is the
    // same generation's.
    WalkWatch resumed(EpisodeSettings{}, 1, every + 200);
    EXPECT_FALSE(resumed.afterGeneration(2 * every - 1, second, runner));
    EXPECT_TRUE(resumed.afterGeneration(2 * every, second, runner));
}

}  // namespace
}  // namespace gaitlab
