// What every JobRunner promises, checked on the serial runner and on worker
// pools of one and two workers.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "test_jobs.h"

namespace gaitlab {
namespace {

// One runner under test; the name also becomes the suffix of the generated test names.
struct RunnerCase {
    const char* name;
    int workers;  // 0 for the serial runner
};

void PrintTo(const RunnerCase& c, std::ostream* out) { *out << c.name; }

// Both kinds get the same job function, so a difference in results comes from the runner and not
// from the jobs.
std::unique_ptr<JobRunner> makeRunner(const RunnerCase& c) {
    if (c.workers == 0) return std::make_unique<SerialRunner>(testing::runTestJob);
    return std::make_unique<WorkerPool>(c.workers, testing::runTestJob);
}

class RunnerContract : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerContract, ReportsItsWorkerCount) {
    const auto runner = makeRunner(GetParam());
    // The serial runner is marked by 0 workers here but reports 1, since the calling process does
    // the scoring.
    EXPECT_EQ(runner->workerCount(), GetParam().workers == 0 ? 1 : GetParam().workers);
}

TEST_P(RunnerContract, ResultsComeBackInJobOrder) {
    const auto runner = makeRunner(GetParam());
    // Earlier jobs take longer, so parallel workers finish them last.
    std::vector<std::string> jobs;
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) {
        // Job 0 sleeps 18 ms and job 8 only 2 ms. With two workers, results gathered in order of
        // completion would therefore not match the expected list.
        jobs.push_back("sleep:" + std::to_string((9 - i) * 2) + ":result " + std::to_string(i));
        expected.push_back("result " + std::to_string(i));
    }
    EXPECT_EQ(runner->run(jobs), expected);
}

// Each job is held at least as long as it sleeps, and the workers together
// hold jobs for no longer than they were there: what the progress line's
// share of busy workers is made from.
TEST_P(RunnerContract, BusySecondsCoverEveryJobAndNoMoreThanTheWorkersHad) {
    const auto runner = makeRunner(GetParam());
    EXPECT_EQ(runner->busySeconds(), 0);
    std::vector<std::string> jobs(6, "sleep:30:done");
    const auto began = std::chrono::steady_clock::now();
    runner->run(jobs);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(runner->busySeconds(), 6 * 0.030);
    EXPECT_LE(runner->busySeconds(), runner->workerCount() * wall);
    const double once = runner->busySeconds();
    runner->run(jobs);
    EXPECT_GE(runner->busySeconds(), once + 6 * 0.030);
}

TEST_P(RunnerContract, EmptyBatchGivesNoResults) {
    const auto runner = makeRunner(GetParam());
    EXPECT_TRUE(runner->run({}).empty());
}

TEST_P(RunnerContract, EmptyJobsAndResultsAndBinaryBytesPassThrough) {
    const auto runner = makeRunner(GetParam());
    // The size is given because the literal holds zero bytes: 5 for "echo:" and 5 of payload.
    // Likewise "mirror:" and its 4 bytes make 11.
    const std::string binary("echo:\0\x01\xff\n\0", 10);
    const auto results = runner->run({"echo:", binary, std::string("mirror:ab\0c", 11)});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(results[1], std::string("\0\x01\xff\n\0", 5));
    EXPECT_EQ(results[2], std::string("c\0ba", 4));
}

TEST_P(RunnerContract, ThrowingJobIsNamedAndTheRunnerStaysUsable) {
    const auto runner = makeRunner(GetParam());
    try {
        runner->run({"echo:a", "throw:bad genome", "echo:c"});
        // By default FAIL() returns from the test and does not throw, so the handler below runs
        // only for a real JobError.
        FAIL() << "no JobError";
    } catch (const JobError& e) {
        // Jobs are numbered from zero, so the second one is job 1.
        EXPECT_EQ(e.job(), 1u);
        EXPECT_STREQ(e.what(), "job 1 failed: bad genome");
    }
    // These texts differ from those of the failed batch, so a result left over from it, such as
    // "a" or "c", would show up here.
    EXPECT_EQ(runner->run({"echo:x", "echo:y", "echo:z"}),
              (std::vector<std::string>{"x", "y", "z"}));
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerContract,
                         ::testing::Values(RunnerCase{"serial", 0}, RunnerCase{"pool1", 1},
                                           RunnerCase{"pool2", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerContract, OneAndTwoWorkersAgreeWithTheSerialRunner) {
    std::vector<std::string> jobs;
    for (int i = 0; i < 20; ++i) {
        // Mixes sizes: every third job returns 1000 * i bytes, from none at i = 0 to 18000 at i =
        // 18, and the rest return short reversed texts.
        jobs.push_back(i % 3 == 0 ? "big:" + std::to_string(1000 * i)
                                  : "mirror:candidate " + std::to_string(i * i));
    }
    const auto serial = SerialRunner(testing::runTestJob).run(jobs);
    EXPECT_EQ(WorkerPool(1, testing::runTestJob).run(jobs), serial);
    EXPECT_EQ(WorkerPool(2, testing::runTestJob).run(jobs), serial);
}

// In this process a stop is heard between jobs: the batch ends before the
// next one, and the runner can run another.
TEST(SerialRunner, AStopRequestEndsTheBatchBeforeTheNextJob) {
    // Counted inside the job function, which works because the serial runner calls it in this
    // process.
    int ran = 0;
    SerialRunner runner([&ran](const std::string& job) {
        ++ran;
        return job;
    });
    // Turns true once "b" has run, so the batch must end before "c".
    runner.stopWhen([&ran] { return ran == 2; });
    EXPECT_THROW(runner.run({"a", "b", "c", "d"}), BatchStopped);
    EXPECT_EQ(ran, 2);
    // The count is still 2, so the old condition would hold for the next batch too; clearing it
    // lets "e" run.
    runner.stopWhen(nullptr);
    EXPECT_EQ(runner.run({"e"}), std::vector<std::string>{"e"});
}

}  // namespace
}  // namespace gaitlab
