// gaitevolve --workers mpi started by mpirun, as a user starts it: the run
// it writes against the forked pool's, and how it ends when a rank dies,
// when mpirun is interrupted and when rank 0 is. Runs are tiny (half-second
// episodes, one start, four candidates); mpirun itself takes about a second
// to start a job.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "evolve/evolution.h"
#include "gaitevolve_files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

using namespace gaitevolve_files;

const Args kTiny = {"--seconds", "0.5", "--starts", "1", "--popsize", "4"};

// -q keeps mpirun's own banners out of standard error, which then holds
// only what gaitevolve wrote.
Args mpirunArgs(int ranks, const Args& args) {
    return Args{"-q", "--oversubscribe", "-n", std::to_string(ranks), GAITEVOLVE_PATH} + args;
}

// The rank mpirun gave a process, from the environment it started it with.
std::optional<int> rankOf(pid_t pid) {
    const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string key = std::string("OMPI_COMM_WORLD_RANK=");
    for (std::size_t at = 0; at < environment.size();) {
        const std::size_t end = environment.find('\0', at);
        const std::string entry = environment.substr(at, end - at);
        if (entry.rfind(key, 0) == 0) return std::atoi(entry.c_str() + key.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

bool running(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class GaitevolveMpi : public TempDirTest {
  protected:
    static void SetUpTestSuite() {
        // Only for the jobs these tests start: mpirun refuses root otherwise.
        ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
        ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    }
    process::Result tool(const Args& args) const {
        return process::run(GAITEVOLVE_PATH, args, dir, 120);
    }
    process::Result mpirun(int ranks, const Args& args) const {
        return process::run(MPIRUN_PATH, mpirunArgs(ranks, args), dir, 120);
    }
    void succeed(const process::Result& result, const Args& args) const {
        EXPECT_EQ(result.status, 0) << process::commandLine(args) << "\n" << result.err;
    }

    // Starts a run of `generations` generations on three ranks, waits until
    // it has written two generations and returns mpirun's pid with every
    // rank's.
    pid_t startLongRun(std::vector<pid_t>& ranks) const {
        const pid_t job =
            process::start(MPIRUN_PATH,
                           mpirunArgs(3, Args{"run", "--out", "r", "--seed", "1", "--generations",
                                              "100000", "--workers", "mpi"} +
                                             kTiny),
                           dir, path("out.txt"), path("err.txt"), 120);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lineCount(readFile(path("r/generations.csv"))) < 3 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ranks.assign(3, -1);
        for (pid_t child : childrenOf(job)) {
            const std::optional<int> rank = rankOf(child);
            if (rank && *rank >= 0 && *rank < 3) ranks[*rank] = child;
        }
        return job;
    }

    // Waits for mpirun to end; every rank must be gone with it.
    std::optional<int> finish(pid_t job, const std::vector<pid_t>& ranks) const {
        std::optional<int> status = process::waitFor(job, std::chrono::seconds(60));
        if (!status) {
            ::kill(job, SIGKILL);
            process::waitFor(job, std::chrono::seconds(10));
        }
        for (pid_t rank : ranks) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (running(rank) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_FALSE(running(rank)) << "rank process " << rank << " outlived mpirun";
            if (running(rank)) ::kill(rank, SIGKILL);
        }
        return status;
    }

    // The checkpoint parses and the csv holds exactly the generations before it.
    long long checkpointedGenerations() const {
        const Checkpoint checkpoint = parseCheckpoint(readFile(path("r/checkpoint")));
        EXPECT_EQ(generationsIn(readFile(path("r/generations.csv"))),
                  countingFrom0(checkpoint.generation));
        return checkpoint.generation;
    }
};

TEST_F(GaitevolveMpi, AnyNumberOfRanksWritesTheForkedPoolsRun) {
    const Args run = Args{"--seed", "5", "--generations", "4"} + kTiny;
    succeed(tool(Args{"run", "--out", "pool", "--workers", "2"} + run), run);
    const struct {
        const char* name;
        int ranks;  // 0: started without mpirun
    } cases[] = {{"alone", 0}, {"n1", 1}, {"n3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Args args = Args{"run", "--out", c.name, "--workers", "mpi"} + run;
        const process::Result result = c.ranks == 0 ? tool(args) : mpirun(c.ranks, args);
        succeed(result, args);
        // One progress line per generation, all from rank 0.
        EXPECT_EQ(lineCount(result.out), 4) << result.out;
        EXPECT_EQ(result.err, "");
        const std::string csv = readFile(path(std::string(c.name) + "/generations.csv"));
        EXPECT_EQ(generationsIn(csv), countingFrom0(4));
        EXPECT_EQ(withoutWallSeconds(csv),
                  withoutWallSeconds(readFile(path("pool/generations.csv"))));
        EXPECT_EQ(readFile(path(std::string(c.name) + "/champion.net")),
                  readFile(path("pool/champion.net")));
        EXPECT_EQ(treeOf(path(std::string(c.name) + "/best")), treeOf(path("pool/best")));
    }
}

TEST_F(GaitevolveMpi, RunsOnRanksResumeExactlyOnOtherRanks) {
    const Args options = Args{"--seed", "9"} + kTiny;
    succeed(tool(Args{"run", "--out", "whole", "--generations", "6", "--workers", "2"} + options),
            {});
    succeed(mpirun(3, Args{"run", "--out", "halves", "--generations", "3", "--workers", "mpi"} +
                          options),
            {"run on 3 ranks"});
    succeed(mpirun(2, {"resume", "halves", "--generations", "3", "--workers", "mpi"}),
            {"resume on 2 ranks"});
    const std::string csv = readFile(path("halves/generations.csv"));
    EXPECT_EQ(generationsIn(csv), countingFrom0(6));
    EXPECT_EQ(withoutWallSeconds(csv), withoutWallSeconds(readFile(path("whole/generations.csv"))));
    EXPECT_EQ(treeOf(path("halves/best")), treeOf(path("whole/best")));
}

// A rank killed, or mpirun interrupted (a Ctrl-C at its terminal), ends the
// run at once with one line from rank 0; the checkpoint resumes with the
// forked pool into the run that was never stopped.
TEST_F(GaitevolveMpi, AnEndedRankStopsTheRunAtACheckpointThatResumes) {
    // Seed 1, as the run startLongRun() starts.
    const Args options = Args{"--seed", "1"} + kTiny;
    constexpr long long kMore = 3;

    enum class Ending { KillRank1, KillRank2, InterruptMpirun };
    const struct {
        const char* name;
        Ending ending;
    } cases[] = {
        {"worker rank 1 killed", Ending::KillRank1},
        {"worker rank 2 killed", Ending::KillRank2},
        {"mpirun interrupted", Ending::InterruptMpirun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path("r"));
        std::vector<pid_t> ranks;
        const pid_t job = startLongRun(ranks);
        ASSERT_GT(ranks[1], 0) << "no rank 1 among mpirun's children";
        ASSERT_GT(ranks[2], 0) << "no rank 2 among mpirun's children";
        std::string expected;
        switch (c.ending) {
            case Ending::KillRank1:
            case Ending::KillRank2: {
                const int rank = c.ending == Ending::KillRank1 ? 1 : 2;
                ASSERT_EQ(::kill(ranks[rank], SIGKILL), 0);
                expected = "worker rank " + std::to_string(rank) + " (pid " +
                           std::to_string(ranks[rank]) + " on ";
                break;
            }
            case Ending::InterruptMpirun:
                ASSERT_EQ(::kill(job, SIGINT), 0);
                expected = "SIGTERM came";
                break;
        }
        const std::optional<int> status = finish(job, ranks);
        ASSERT_TRUE(status.has_value()) << "mpirun did not end";
        EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

        const long long kept = checkpointedGenerations();
        const std::string err = readFile(path("err.txt"));
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_EQ(err.rfind("gaitevolve: generation " + std::to_string(kept) + " stopped: ", 0), 0u)
            << err;
        EXPECT_NE(err.find(expected), std::string::npos) << err;
        EXPECT_NE(err.find("continue with: gaitevolve resume r\n"), std::string::npos) << err;

        const Args resume = {"resume",    "r", "--generations", std::to_string(kMore),
                             "--workers", "2"};
        succeed(tool(resume), resume);
        // How far the run got depends on timing (mpirun waits a second
        // between a Ctrl-C and its SIGTERM), so the run it must match is
        // made afterwards.
        std::filesystem::remove_all(path("whole"));
        const Args whole =
            Args{"run",       "--out", "whole", "--generations", std::to_string(kept + kMore),
                 "--workers", "2"} +
            options;
        succeed(tool(whole), whole);
        EXPECT_EQ(withoutWallSeconds(readFile(path("r/generations.csv"))),
                  withoutWallSeconds(readFile(path("whole/generations.csv"))));
    }
}

// Ctrl-C sent to rank 0, or SIGUSR1 to mpirun (which passes it to every
// rank), stops after a finished generation as Ctrl-C does without mpirun.
TEST_F(GaitevolveMpi, InterruptingRankZeroFinishesTheGeneration) {
    const struct {
        const char* name;
        bool toMpirun;
        int signal;
    } cases[] = {{"SIGINT to rank 0", false, SIGINT}, {"SIGUSR1 to mpirun", true, SIGUSR1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path("r"));
        std::vector<pid_t> ranks;
        const pid_t job = startLongRun(ranks);
        ASSERT_GT(ranks[0], 0) << "no rank 0 among mpirun's children";
        ASSERT_EQ(::kill(c.toMpirun ? job : ranks[0], c.signal), 0);
        const std::optional<int> status = finish(job, ranks);
        ASSERT_TRUE(status.has_value()) << "mpirun did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << "status " << *status;
        const long long kept = checkpointedGenerations();
        const std::string err = readFile(path("err.txt"));
        EXPECT_EQ(err, "gaitevolve: interrupted after generation " + std::to_string(kept - 1) +
                           "; the checkpoint is written, continue with: gaitevolve resume r\n");
        EXPECT_EQ(lineCount(readFile(path("out.txt"))), kept);
    }
}

// Options every rank refuses alike, and errors rank 0 meets after the
// ranks have joined (which must still let the others leave): one line, from
// rank 0 alone, and nothing created.
TEST_F(GaitevolveMpi, MistakesUnderMpirunTakeOneLineFromRankZero) {
    writeFile(path("somefile"), "not a directory\n");
    const struct {
        int ranks;
        Args args;
    } cases[] = {
        {2, Args{"run", "--out", "r", "--generations", "1"} + kTiny},
        {3, Args{"run", "--out", "r", "--workers", "many"} + kTiny},
        {3, Args{"run", "--out", "r", "--workers", "mpi", "--seconds", "0"}},
        {3, {"resume", "r", "--workers", "mpi"}},
        {3, Args{"run", "--out", "somefile/r", "--workers", "mpi"} + kTiny},
    };
    for (const auto& c : cases) {
        const std::string line = process::commandLine(c.args);
        const process::Result result = mpirun(c.ranks, c.args);
        EXPECT_EQ(result.status, 2) << line << "\n" << result.err;
        EXPECT_EQ(result.out, "") << line;
        EXPECT_EQ(lineCount(result.err), 1) << line << "\n" << result.err;
        EXPECT_EQ(result.err.rfind("gaitevolve: ", 0), 0u) << line << "\n" << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("r"))) << line;
    }
}

}  // namespace
}  // namespace gaitlab
