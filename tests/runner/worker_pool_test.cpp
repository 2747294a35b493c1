#include "runner/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_jobs.h"

namespace gaitlab {
namespace {

using testing::countOpenFds;
using testing::linesIn;
using testing::noChildrenLeft;
using testing::runTestJob;
using testing::TempDir;

// Blocks until `pid` has ended, without reaping it: the pool still owns it.
void waitForDeath(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
}

TEST(WorkerPool, RefusesFewerThanOneWorker) {
    EXPECT_THROW(WorkerPool(0, runTestJob), std::invalid_argument);
    EXPECT_THROW(WorkerPool(-3, runTestJob), std::invalid_argument);
    EXPECT_TRUE(noChildrenLeft());
}

TEST(WorkerPool, LeavesNoChildrenAndNoDescriptorsBehind) {
    const int fdsBefore = countOpenFds();
    {
        WorkerPool pool(3, runTestJob);
        EXPECT_EQ(pool.run({"echo:a", "echo:b", "echo:c", "echo:d"}),
                  (std::vector<std::string>{"a", "b", "c", "d"}));
    }
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_EQ(countOpenFds(), fdsBefore);
}

TEST(WorkerPool, IdleWorkerTakesTheNextJob) {
    TempDir temp;
    const std::string flag = temp.path("flag");
    WorkerPool pool(2, runTestJob);
    // Job 0 holds the first worker until the last job, which only the second
    // worker can reach if jobs go to whichever worker is free.
    const auto results =
        pool.run({"wait-for:" + flag, "pid", "pid", "pid", "pid", "touch:" + flag});
    EXPECT_EQ(results[0], "released");
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(results[i], results[1]) << i;
}

TEST(WorkerPool, EachWorkerHoldsOnlyItsOwnPipeEnds) {
    TempDir temp;
    const int expected = countOpenFds() + 2;
    WorkerPool pool(3, runTestJob);
    // The barrier puts one job on each worker, including the one forked last,
    // which inherited the other two workers' pipes.
    const std::string barrier = "barrier:" + temp.subdir("barrier") + ":3";
    const auto results = pool.run({barrier, barrier, barrier});
    for (const std::string& fds : results) EXPECT_EQ(fds, std::to_string(expected));
}

TEST(WorkerPool, LargePayloadsTravelBothWays) {
    std::string data(3'000'000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
    const std::string reversed(data.rbegin(), data.rend());
    WorkerPool pool(2, runTestJob);
    const auto results = pool.run({"mirror:" + data, "big:4000000", "echo:"});
    ASSERT_EQ(results.size(), 3u);
    // EXPECT_TRUE: a failing EXPECT_EQ would print megabytes.
    EXPECT_TRUE(results[0] == reversed);
    EXPECT_TRUE(results[1] == testing::patternBytes(4'000'000));
    EXPECT_EQ(results[2], "");
}

TEST(WorkerPool, MessageLimitIsEnforcedBothWays) {
    WorkerPool pool(1, runTestJob, 1000);
    // "echo:" plus 995 bytes is exactly the limit.
    EXPECT_EQ(pool.run({"echo:" + std::string(995, 'e')}),
              std::vector<std::string>{std::string(995, 'e')});
    try {
        pool.run({"echo:a", "echo:" + std::string(996, 'e')});
        FAIL() << "an oversized job was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "job 1 of 1001 bytes is over the 1000-byte message limit");
    }
    try {
        pool.run({"big:1000", "big:1001"});
        FAIL() << "an oversized result was accepted";
    } catch (const JobError& e) {
        EXPECT_EQ(e.job(), 1u);
        EXPECT_STREQ(e.what(),
                     "job 1 failed: its result of 1001 bytes is over the 1000-byte message limit");
    }
    EXPECT_EQ(pool.run({"echo:still here"}), std::vector<std::string>{"still here"});
}

TEST(WorkerPool, JobThatKilledItsWorkerOnceIsRunAgain) {
    TempDir temp;
    const int fdsBefore = countOpenFds();
    {
        WorkerPool pool(2, runTestJob);
        const auto results =
            pool.run({"sleep:5:a", "kill-once:" + temp.path("marker"), "sleep:5:c", "echo:d"});
        EXPECT_EQ(results, (std::vector<std::string>{"a", "survived", "c", "d"}));
        EXPECT_TRUE(testing::fileExists(temp.path("marker")));
        EXPECT_EQ(pool.workerCount(), 2);
    }
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_EQ(countOpenFds(), fdsBefore);
}

TEST(WorkerPool, WorkerKilledWhileIdleIsReplaced) {
    WorkerPool pool(1, runTestJob);
    const std::string before = pool.run({"pid"})[0];
    const pid_t pid = std::stoi(before);
    ::kill(pid, SIGKILL);
    waitForDeath(pid);
    // The job is written to a pipe nobody reads: EPIPE, not a fatal SIGPIPE.
    const auto results = pool.run({"pid", "echo:b"});
    EXPECT_NE(results[0], before);
    EXPECT_EQ(results[1], "b");
}

TEST(WorkerPool, WorkersIgnoreSigint) {
    WorkerPool pool(1, runTestJob);
    const std::string before = pool.run({"pid"})[0];
    ASSERT_EQ(::kill(std::stoi(before), SIGINT), 0);
    // Had SIGINT killed the worker, a replacement with another id would answer.
    EXPECT_EQ(pool.run({"pid"})[0], before);
}

// A Ctrl-C in a terminal, a kill of the process group or a closed terminal
// reaches every worker too; the parent alone decides what each means.
TEST(WorkerPool, WorkersIgnoreTheSignalsTheParentDecidesOn) {
    WorkerPool pool(1, runTestJob);
    const std::string before = pool.run({"pid"})[0];
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ASSERT_EQ(::kill(std::stoi(before), signal), 0);
        // Had the signal killed the worker, a replacement would answer.
        EXPECT_EQ(pool.run({"pid"})[0], before) << strsignal(signal);
    }
}

// A worker that never answers, hung or stopped, is killed and replaced once
// its job is past the limit, and the job runs again, with one notice.
TEST(WorkerPool, AJobHeldPastItsLimitRunsAgainInANewWorker) {
    for (const char* op : {"hang-once", "stop-once"}) {
        SCOPED_TRACE(op);
        TempDir temp;
        std::vector<std::string> notices;
        {
            WorkerPool pool(2, runTestJob);
            pool.limitJobTime(std::chrono::milliseconds(300),
                              [&notices](const std::string& line) { notices.push_back(line); });
            const auto started = std::chrono::steady_clock::now();
            const auto results = pool.run(
                {"echo:a", std::string(op) + ":" + temp.path("marker"), "sleep:5:c", "echo:d"});
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            EXPECT_EQ(results, (std::vector<std::string>{"a", "answered", "c", "d"}));
            EXPECT_GE(seconds, 0.3);
            EXPECT_LT(seconds, 3.0);
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].rfind("job 1 made no progress for 0.", 0), 0u) << notices[0];
            EXPECT_NE(notices[0].find(") was killed and replaced, and the job runs again"),
                      std::string::npos)
                << notices[0];
            EXPECT_EQ(pool.workerCount(), 2);
        }
        EXPECT_TRUE(noChildrenLeft());
    }
}

TEST(WorkerPool, AJobThatNeverAnswersEndsTheRunAfterThreeLimits) {
    WorkerPool pool(1, runTestJob);
    int notices = 0;
    pool.limitJobTime(std::chrono::milliseconds(100),
                      [&notices](const std::string&) { ++notices; });
    try {
        pool.run({"sleep:100000:never"});
        FAIL() << "no JobError";
    } catch (const JobError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("job 0 killed its worker 3 times; the last one made "
                                              "no progress for 0.",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(pool.run({"echo:z"}), std::vector<std::string>{"z"});
}

// A request to stop ends a batch whose jobs would take far longer, within a
// check's time, and the pool can run another.
TEST(WorkerPool, AStopRequestEndsTheBatchAtOnce) {
    TempDir temp;
    {
        WorkerPool pool(2, runTestJob);
        const auto started = std::chrono::steady_clock::now();
        const auto elapsed = [&started] { return std::chrono::steady_clock::now() - started; };
        pool.stopWhen([&] { return elapsed() > std::chrono::milliseconds(200); });
        EXPECT_THROW(pool.run({"sleep:100000:a", "stop-once:" + temp.path("stopped"), "echo:c"}),
                     BatchStopped);
        EXPECT_LT(elapsed(), std::chrono::milliseconds(200) + 3 * WorkerPool::kStopCheck);
        pool.stopWhen(nullptr);
        EXPECT_EQ(pool.run({"echo:x", "echo:y"}), (std::vector<std::string>{"x", "y"}));
    }
    EXPECT_TRUE(noChildrenLeft());
}

struct Fatal {
    const char* name;
    const char* op;
    const char* cause;
};

void PrintTo(const Fatal& f, std::ostream* out) { *out << f.name; }

class WorkerPoolFatalJob : public ::testing::TestWithParam<Fatal> {};

TEST_P(WorkerPoolFatalJob, EndsTheRunAfterThreeDeathsNamingJobAndCause) {
    TempDir temp;
    const std::string attempts = temp.path("attempts");
    const int fdsBefore = countOpenFds();
    {
        WorkerPool pool(2, runTestJob);
        try {
            pool.run({"echo:a", "sleep:5:b", std::string(GetParam().op) + ":" + attempts, "echo:d",
                      "echo:e"});
            FAIL() << "no JobError";
        } catch (const JobError& e) {
            EXPECT_EQ(e.job(), 2u);
            EXPECT_EQ(
                std::string(e.what()),
                std::string("job 2 killed its worker 3 times; the last one ") + GetParam().cause);
        }
        EXPECT_EQ(linesIn(attempts), 3);
        // The pool is whole again.
        EXPECT_EQ(pool.run({"echo:x", "sleep:3:y", "echo:z"}),
                  (std::vector<std::string>{"x", "y", "z"}));
    }
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_EQ(countOpenFds(), fdsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Deaths, WorkerPoolFatalJob,
    ::testing::Values(Fatal{"sigkill", "die-kill", "was killed by signal SIGKILL (Killed)"},
                      Fatal{"exit7", "die-exit7", "exited with status 7"},
                      Fatal{"abort", "die-abort", "was killed by signal SIGABRT (Aborted)"}),
    [](const auto& info) { return std::string(info.param.name); });

int usr1Count = 0;
void countUsr1(int) { ++usr1Count; }

TEST(WorkerPool, SignalToTheParentWhileWaitingDoesNotEndTheRun) {
    // Without SA_RESTART a signal makes a waiting poll() fail with EINTR.
    struct sigaction count {};
    count.sa_handler = countUsr1;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &count, &previous), 0);
    usr1Count = 0;
    {
        WorkerPool pool(2, runTestJob);
        EXPECT_EQ(pool.run({"signal-parent", "echo:b"}),
                  (std::vector<std::string>{"signalled", "b"}));
    }
    EXPECT_EQ(usr1Count, 1);
    sigaction(SIGUSR1, &previous, nullptr);
}

// Where the exit handler below records the processes that ran it; empty
// once the test is over, so that the test program's own exit writes nothing.
char exitWitnessFile[4096] = "";
void recordExit() {
    if (exitWitnessFile[0] != '\0') std::ofstream(exitWitnessFile, std::ios::app) << "ran\n";
}

TEST(WorkerPool, WorkersLeaveWithoutRunningTheParentsExitHandlers) {
    TempDir temp;
    const std::string witness = temp.path("exit-handlers");
    ASSERT_LT(witness.size(), sizeof exitWitnessFile);
    std::copy(witness.begin(), witness.end() + 1, exitWitnessFile);
    static const bool registered = std::atexit(recordExit) == 0;
    ASSERT_TRUE(registered);
    {
        WorkerPool pool(2, runTestJob);
        pool.run({"echo:a", "echo:b", "echo:c"});
    }
    exitWitnessFile[0] = '\0';
    EXPECT_FALSE(testing::fileExists(witness));
}

TEST(WorkerPool, ParentOutputBufferedBeforeTheForkIsWrittenOnce) {
    TempDir temp;
    const std::string captured = temp.path("stdout");
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    std::FILE* file = std::fopen(captured.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ::dup2(::fileno(file), STDOUT_FILENO);
    std::fclose(file);
    // stdout on a file is fully buffered: the line is still in the buffer
    // when the workers are forked with a copy of it.
    std::printf("before the workers\n");
    {
        WorkerPool pool(2, runTestJob);
        pool.run({"echo:a", "echo:b"});
    }
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    std::ifstream in(captured);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "before the workers\n");
}

}  // namespace
}  // namespace gaitlab
