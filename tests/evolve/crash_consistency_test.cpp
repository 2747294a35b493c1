// A run killed with SIGKILL at random moments, again and again, and resumed
// each time (or started again, when it died before writing run.json), ends
// as the run that was never stopped: the same csv (but wall_seconds), the
// same champion and the same best/ networks, with every checkpoint whole,
// no temporary left and no worker outliving its master. A third of the
// kills wait for a temporary to appear, to land inside an atomic write, and
// every round's first kill lands inside generation 0, after the first
// checkpoint: the moment a run is most often stopped by a user who has
// just seen it start. Each case is a run of other settings: validation and
// its longer csv, the tool's own defaults, GA without validation.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "evolve/evolution.h"
#include "gaitevolve_fixture.h"

namespace gaitlab {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds on each case's loop, whichever comes first.
constexpr int kMostKills = 200;
constexpr auto kMostTime = std::chrono::seconds(20);

struct RunCase {
    const char* name;
    Args options;
    int generations;
};
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// Any file under `dir` named like a temporary of an atomic write.
bool holdsTemporary(const std::string& dir) {
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->path().filename().string().find(".tmp.") != std::string::npos) return true;
    }
    return false;
}

class CrashConsistency : public Gaitevolve, public ::testing::WithParamInterface<RunCase> {
  protected:
    const Args options = Args{"--seed", "11", "--workers", "2"} + GetParam().options;
    const int generations = GetParam().generations;

    // The command that carries the run on from where it stands, and how
    // many generations it has left to run.
    Args nextCommand(long long& left) const {
        left = generations;
        if (!std::filesystem::exists(path("r/run.json"))) {
            std::filesystem::remove_all(path("r"));
            return Args{"run", "--out", "r", "--generations", std::to_string(generations)} +
                   options;
        }
        long long done = 0;
        if (std::filesystem::exists(path("r/checkpoint"))) {
            done = parseCheckpoint(readFile(path("r/checkpoint"))).generation;
        }
        left = generations - done;
        return {"resume", "r", "--generations", std::to_string(left)};
    }
};

TEST_P(CrashConsistency, ARunKilledAtRandomMomentsResumesIntoTheRunNeverStopped) {
    const auto referenceStarted = Clock::now();
    succeed(Args{"run", "--out", "whole", "--generations", std::to_string(generations)} + options);
    const double wholeMs =
        std::chrono::duration<double, std::milli>(Clock::now() - referenceStarted).count();
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::mt19937 random(20240611);
    const auto started = Clock::now();
    const auto spent = [&started] { return Clock::now() - started > kMostTime; };
    int kills = 0;
    int temporariesLeft = 0;  // kills that left a temporary for the next writer
    int zeroKills = 0;        // kills inside generation 0, after the first checkpoint
    int rounds = 0;
    // Rounds of a run killed until it ends, each from nothing, until the
    // kills or the time are used up.
    while (kills < kMostKills && !spent()) {
        ++rounds;
        std::filesystem::remove_all(path("r"));
        bool finished = false;
        while (!finished) {
            long long left = 0;
            const Args command = nextCommand(left);
            const bool last = kills >= kMostKills || spent();
            const pid_t tool = process::start(GAITEVOLVE_PATH, command, dir, path("out.txt"),
                                              path("err.txt"), 120);
            if (!last) {
                if (command[0] == "run") {
                    // Inside generation 0, once the first checkpoint is written.
                    const auto until = Clock::now() + std::chrono::milliseconds(2000);
                    while (!std::filesystem::exists(path("r/checkpoint")) && Clock::now() < until) {
                    }
                } else if (kills % 3 == 2) {
                    // Inside an atomic write, if one comes soon.
                    const auto until = Clock::now() + std::chrono::milliseconds(500);
                    while (!holdsTemporary(path("r")) && Clock::now() < until) {
                    }
                } else {
                    // Anywhere from before it starts to a third of what is
                    // left, so that a round ends only after several kills.
                    const double longest = wholeMs * static_cast<double>(left) / generations / 3;
                    const double delay = std::uniform_real_distribution<double>(0, longest)(random);
                    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay));
                }
                ::kill(tool, SIGKILL);
            }
            const std::optional<int> status = process::waitFor(tool, std::chrono::seconds(60));
            ASSERT_TRUE(status.has_value()) << process::commandLine(command) << " hung";
            if (WIFSIGNALED(*status)) {
                ++kills;
                zeroKills += std::filesystem::exists(path("r/checkpoint")) &&
                             lineCount(readFile(path("r/generations.csv"))) == 1;
                temporariesLeft += holdsTemporary(path("r"));
                // The checkpoint is a generation's last write: killed after
                // the last one, the run is whole.
                finished = std::filesystem::exists(path("r/checkpoint")) &&
                           parseCheckpoint(readFile(path("r/checkpoint"))).generation ==
                               generations;
            } else {
                // It finished before the kill came, or this was the last one.
                ASSERT_EQ(WEXITSTATUS(*status), 0) << process::commandLine(command) << "\n"
                                                   << readFile(path("err.txt"));
                finished =
                    parseCheckpoint(readFile(path("r/checkpoint"))).generation == generations;
            }
            // The workers of a killed master see their job stream end and leave.
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (::waitpid(-1, nullptr, WNOHANG) >= 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a worker outlived its master";
        }
        SCOPED_TRACE("round " + std::to_string(rounds));
        EXPECT_EQ(withoutWallSeconds(readFile(path("r/generations.csv"))),
                  withoutWallSeconds(readFile(path("whole/generations.csv"))));
        EXPECT_EQ(readFile(path("r/champion.net")), readFile(path("whole/champion.net")));
        EXPECT_EQ(treeOf(path("r/best")), treeOf(path("whole/best")));
        EXPECT_FALSE(holdsTemporary(path("r")));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    RecordProperty("kills", kills);
    RecordProperty("rounds", rounds);
    RecordProperty("temporariesLeft", temporariesLeft);
    RecordProperty("zeroKills", zeroKills);
    // A sanitizer build on a loaded machine manages a few dozen in the time.
    EXPECT_GE(kills, 10);
    EXPECT_GE(temporariesLeft, 1);
    EXPECT_GE(zeroKills, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CrashConsistency,
    ::testing::Values(
        // Few confirmation starts: a generation's writes stay a good share
        // of its time, so that kills land inside them.
        RunCase{"validated", Args{"--confirm", "5"} + kTiny, 100},
        // The walker, its recipe and the validation and confirmation of a
        // run given nothing but its budget; slower generations, so fewer.
        RunCase{"defaults", Args{"--seconds", "6"}, 12},
        RunCase{"ga_unvalidated", Args{"--algo", "ga", "--validate", "0", "--fitness", "stand"} + kTiny,
                100}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gaitlab
