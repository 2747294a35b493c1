// The MPI runner from rank 0, with the other ranks serving the tests' job
// language. Started by ctest twice: under mpirun with three ranks, and alone,
// where rank 0 scores every job itself.

#include "runner/mpi/mpi_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "runner/mpi/mpi_session.h"
#include "runner/mpi/mpi_worker.h"
#include "test_jobs.h"

namespace gaitlab {
namespace {

using testing::runTestJob;
using testing::TempDir;

// The session main() joined; the runners under test borrow it.
const MpiSession* gSession = nullptr;

class MpiRunnerTest : public ::testing::Test {
  protected:
    MpiRunner runner{*gSession, runTestJob};
    const int ranks = gSession->size();
};

TEST_F(MpiRunnerTest, CountsTheRanksThatScore) {
    EXPECT_EQ(runner.workerCount(), ranks == 1 ? 1 : ranks - 1);
}

TEST_F(MpiRunnerTest, ResultsComeBackInJobOrder) {
    // Earlier jobs take longer, so ranks scoring side by side finish them last.
    std::vector<std::string> jobs;
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) {
        jobs.push_back("sleep:" + std::to_string((9 - i) * 2) + ":result " + std::to_string(i));
        expected.push_back("result " + std::to_string(i));
    }
    EXPECT_EQ(runner.run(jobs), expected);
}

// A rank holds a job from when it is sent until its answer is in, queued
// jobs included, and no rank longer than the batch took.
TEST_F(MpiRunnerTest, BusySecondsCoverEveryJobAndNoMoreThanTheRanksHad) {
    const std::vector<std::string> jobs(6, "sleep:30:done");
    const auto began = std::chrono::steady_clock::now();
    runner.run(jobs);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(runner.busySeconds(), 6 * 0.030);
    EXPECT_LE(runner.busySeconds(), runner.workerCount() * wall);
}

TEST_F(MpiRunnerTest, EmptyBatchesEmptyJobsAndBinaryBytesPassThrough) {
    EXPECT_TRUE(runner.run({}).empty());
    const std::string binary("echo:\0\x01\xff\n\0", 10);
    const auto results = runner.run({"echo:", binary, std::string("mirror:ab\0c", 11)});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(results[1], std::string("\0\x01\xff\n\0", 5));
    EXPECT_EQ(results[2], std::string("c\0ba", 4));
}

// Past every transport's eager limit, so a job is handed over only once the
// rank takes it, and a result only once rank 0 does.
TEST_F(MpiRunnerTest, LargePayloadsTravelBothWays) {
    std::string data(3'000'000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
    const auto results = runner.run({"mirror:" + data, "big:4000000", "echo:x"});
    ASSERT_EQ(results.size(), 3u);
    // EXPECT_TRUE: a failing EXPECT_EQ would print megabytes.
    EXPECT_TRUE(results[0] == std::string(data.rbegin(), data.rend()));
    EXPECT_TRUE(results[1] == testing::patternBytes(4'000'000));
    EXPECT_EQ(results[2], "x");
}

TEST_F(MpiRunnerTest, ThrowingJobIsNamedAndTheRunnerStaysUsable) {
    try {
        runner.run({"echo:a", "throw:bad genome", "sleep:50:c", "echo:d"});
        FAIL() << "no JobError";
    } catch (const JobError& e) {
        EXPECT_EQ(e.job(), 1u);
        EXPECT_STREQ(e.what(), "job 1 failed: bad genome");
    }
    // Nothing of the failed batch is left to be taken for this one's results.
    EXPECT_EQ(runner.run({"echo:x", "echo:y", "echo:z"}),
              (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(MpiRunnerTest, JobsRunOnTheOtherRanksOrHereWhenAlone) {
    std::vector<std::string> jobs(8, "pid");
    const std::vector<std::string> pids = runner.run(jobs);
    const std::string self = std::to_string(::getpid());
    const std::set<std::string> where(pids.begin(), pids.end());
    if (ranks == 1) {
        EXPECT_EQ(where, std::set<std::string>{self});
    } else {
        EXPECT_EQ(where.count(self), 0u);
        EXPECT_LE(where.size(), static_cast<std::size_t>(ranks - 1));
    }
}

TEST_F(MpiRunnerTest, AFreeRankTakesTheNextJob) {
    if (ranks != 3) GTEST_SKIP() << "needs exactly two ranks that score";
    TempDir temp;
    const std::string flag = temp.path("flag");
    // Job 0 holds one rank until the last job, which a fixed share of the
    // jobs would give that same rank, and which only the other rank can reach
    // if jobs go to whichever rank is free.
    const auto results = runner.run({"wait-for:" + flag, "pid", "pid", "pid", "touch:" + flag});
    EXPECT_EQ(results[0], "released");
    EXPECT_EQ(results[4], results[1]);
}

TEST_F(MpiRunnerTest, ItAgreesWithTheSerialRunner) {
    std::vector<std::string> jobs;
    for (int i = 0; i < 20; ++i) {
        jobs.push_back(i % 3 == 0 ? "big:" + std::to_string(1000 * i)
                                  : "mirror:candidate " + std::to_string(i * i));
    }
    EXPECT_EQ(runner.run(jobs), SerialRunner(runTestJob).run(jobs));
}

}  // namespace
}  // namespace gaitlab

int main(int argc, char** argv) {
    gaitlab::MpiSession session;
    if (session.rank() != 0) return gaitlab::serveJobs(session, gaitlab::testing::runTestJob);
    gaitlab::gSession = &session;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
