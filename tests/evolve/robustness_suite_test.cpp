// The robustness suite: its tests, the pushes it draws per start, and the
// table's sums, on the forked pool as the tool runs it.
#include "evolve/robustness_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "evolve/episode_job.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"

namespace gaitlab {
namespace {

TEST(RobustnessSuite, EveryPartHasItsTestsAndAllHasThemAll) {
    const struct {
        SuitePart part;
        std::size_t tests;
    } parts[] = {
        {SuitePart::Plain, 1},
        {SuitePart::Pushes, 4 * std::size(kSuitePushSizes)},
        {SuitePart::Ground, 5},
        {SuitePart::Body, 3},
    };
    std::size_t sum = 0;
    std::set<std::string> names;
    for (const auto& p : parts) {
        SCOPED_TRACE(kSuitePartNames.name(p.part));
        const std::vector<SuiteTest> tests = suiteTests(p.part);
        EXPECT_EQ(tests.size(), p.tests);
        sum += tests.size();
        for (const SuiteTest& t : tests) {
            EXPECT_TRUE(
                names.insert(t.name + "/" + t.variant + "/" + std::to_string(t.size)).second)
                << "twice: " << t.name << " " << t.variant;
        }
    }
    EXPECT_EQ(suiteTests(SuitePart::All).size(), sum);
    // The sturdy tests are five of the suite's, found by name: a renamed
    // test must not drop out of validation unseen.
    const std::vector<SuiteTest> sturdy = sturdyTests();
    ASSERT_EQ(sturdy.size(), 5u);
    EXPECT_EQ(sturdy[0].name, "plain");
    EXPECT_FALSE(sturdy[0].perturbation.any());
    for (const SuiteTest& t : sturdy) {
        EXPECT_EQ(names.count(t.name + "/" + t.variant + "/" + std::to_string(t.size)), 1u);
    }
}

// A start's push time is a hash of (seed, start, test): the same wherever it
// is drawn, between a quarter and three quarters of the episode, and another
// for another start, direction or seed, or for a validation start. The sizes of one direction share
// it, so that along a survival curve only the size changes.
TEST(RobustnessSuite, PushTimesAreHashedFromSeedStartAndTest) {
    const std::vector<SuiteTest> pushes = suiteTests(SuitePart::Pushes);
    std::set<double> times;
    for (const SuiteTest& test : pushes) {
        for (long long start = 0; start < 20; ++start) {
            const StartKey key{7, kHeldOutGeneration, start};
            const Perturbation p = suitePerturbation(test, key, 20);
            ASSERT_EQ(p.pushes.size(), 1u);
            const Push& push = p.pushes[0];
            EXPECT_GE(push.at, 5.0);
            EXPECT_LT(push.at, 15.0);
            EXPECT_EQ(push.at, suitePerturbation(test, key, 20).pushes[0].at);
            EXPECT_DOUBLE_EQ(std::hypot(push.sideways, push.forward), test.size);
            EXPECT_DOUBLE_EQ(push.duration, 0.1);
            times.insert(push.at);
            EXPECT_NE(push.at,
                      suitePerturbation(test, {8, kHeldOutGeneration, start}, 20).pushes[0].at);
            EXPECT_NE(push.at,
                      suitePerturbation(test, {7, kValidationGeneration, start}, 20).pushes[0].at);
        }
    }
    EXPECT_EQ(times.size(), 4u * 20u);
    // Tests without a push leave the start alone but for their own change.
    for (const SuiteTest& test : suiteTests(SuitePart::Ground)) {
        const StartKey key{7, kHeldOutGeneration, 0};
        EXPECT_TRUE(suitePerturbation(test, key, 20).pushes.empty());
        EXPECT_TRUE(suitePerturbation(test, key, 20).any());
    }
}

// The pool gives the rows one process gives, and the summary counts them.
TEST(RobustnessSuite, ThePoolGivesTheRowsOneProcessGivesAndTheTableSumsThem) {
    EpisodeSettings episode;
    episode.seconds = 2;
    const std::vector<float> silent(episodeNetwork(episode).shape.weightCount(), 0.0f);
    const std::vector<SuiteTest> tests = suiteTests(SuitePart::Ground);
    SerialRunner serial(runEpisodeJob);
    WorkerPool pool(2, runEpisodeJob);
    const std::vector<SuiteRow> here = runSuite(tests, episode, silent, 3, 4, serial);
    const std::vector<SuiteRow> there = runSuite(tests, episode, silent, 3, 4, pool);
    ASSERT_EQ(here.size(), tests.size() * 4);
    ASSERT_EQ(there.size(), here.size());
    for (std::size_t i = 0; i < here.size(); ++i) {
        EXPECT_EQ(suiteCsvLine(here[i]), suiteCsvLine(there[i])) << i;
    }
    for (const SuiteTest& test : tests) {
        const SuiteSummary s = summarise(here, test);
        EXPECT_EQ(s.starts, 4);
        EXPECT_EQ(s.upright + s.fallsSideways + s.fallsForward + s.fallsBack + s.other, 4);
    }
}

}  // namespace
}  // namespace gaitlab

namespace gaitlab {
namespace {

// A steering network's suite adds the tracking tests: each speed and turn
// held from the start, and switched to half way, with the radius each turn
// asks for.
TEST(TrackingSuite, ASteeringNetworkIsAskedEachSpeedAndTurnHeldAndSwitched) {
    const std::vector<SuiteTest> tests = trackingTests(20);
    ASSERT_EQ(tests.size(), 18u);
    const struct {
        std::size_t test;
        const char* name;
        const char* variant;
        CommandSchedule commands;
        double radius;
    } cases[] = {
        {0, "speed", "0", {{.step = 0, .speed = 0}}, 0},
        {4, "speed", "4", {{.step = 0, .speed = 4}}, 0},
        // Standing still is switched to from a walk, the others from standing.
        {5, "to-speed", "0", {{.step = 0, .speed = 2}, {.step = 600, .speed = 0}}, 0},
        {7, "to-speed", "2", {{.step = 0, .speed = 0}, {.step = 600, .speed = 2}}, 0},
        {10, "turn", "+0.3", {{.step = 0, .speed = 2, .turnRate = 0.3}}, 2 / 0.3},
        {13, "turn", "-0.6", {{.step = 0, .speed = 2, .turnRate = -0.6}}, 2 / 0.6},
        {14,
         "to-turn",
         "+0.3",
         {{.step = 0, .speed = 2}, {.step = 600, .speed = 2, .turnRate = 0.3}},
         2 / 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        const SuiteTest& t = tests[c.test];
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.variant, c.variant);
        EXPECT_EQ(t.commands, c.commands);
        EXPECT_DOUBLE_EQ(t.radius, c.radius);
        EXPECT_FALSE(t.perturbation.any());
    }
    // Half of a 4 s episode.
    EXPECT_EQ(trackingTests(4)[5].commands[1].step, 120);

    const std::size_t all = suiteTests(SuitePart::All).size();
    EXPECT_EQ(suiteTestsFor(SuitePart::All, false, 20).size(), all);
    EXPECT_EQ(suiteTestsFor(SuitePart::All, true, 20).size(), all + 18);
    EXPECT_EQ(suiteTestsFor(SuitePart::Tracking, true, 20).size(), 18u);
    EXPECT_EQ(suiteTestsFor(SuitePart::Pushes, true, 20).size(),
              suiteTests(SuitePart::Pushes).size());
}

// A steering network's csv says how each episode followed its commands; any
// other's keeps the columns it always had.
TEST(TrackingSuite, TheCsvAddsTheTrackingColumnsForASteeringNetworkAlone) {
    const SuiteTest turn = trackingTests(20)[10];
    SuiteRow row{.test = &turn, .start = 3, .result = {}};
    row.result.seconds = 20;
    row.result.fitness = 12.5;
    row.result.speedError = 0.25;
    row.result.headingError = 0.125;
    row.result.path = 40;
    row.result.turned = 6;
    EXPECT_EQ(suiteCsvHeader(),
              "test,variant,size,start,outcome,fall,seconds,displacement,foot_lifts,fitness\n");
    EXPECT_EQ(suiteCsvHeader(true),
              "test,variant,size,start,outcome,fall,seconds,displacement,foot_lifts,fitness,"
              "speed_error,heading_error,path,turned\n");
    EXPECT_EQ(suiteCsvLine(row), "turn,+0.3,0,3,upright,none,20.0000,0.000000,0,12.500000\n");
    EXPECT_EQ(suiteCsvLine(row, true),
              "turn,+0.3,0,3,upright,none,20.0000,0.000000,0,12.500000,0.250000,0.125000,"
              "40.000000,6.000000\n");
    EXPECT_DOUBLE_EQ(turningRadius(row.result), 40.0 / 6);
    row.result.turned = -0.05;
    EXPECT_TRUE(std::isnan(turningRadius(row.result)));
}

}  // namespace
}  // namespace gaitlab
