// A walker's run says at its end whether its champion meets the walker's
// lines, in words and in verdict.csv, as eval --suite would say; a run
// stopped by a signal says nothing of it and leaves no verdict behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "evolve/evolution.h"
#include "evolve/walker_lines.h"
#include "gaitevolve_fixture.h"

namespace gaitlab {
namespace {

// The walker with its recipe, as a user starts it.
const Args kWalkerRun = {"--seed", "2", "--workers", "2"};

// The lines from the verdict's heading on, and the rest.
std::vector<std::string> verdictOf(const std::string& out) {
    const std::vector<std::string> lines = linesOf(out);
    std::vector<std::string> verdict;
    bool in = false;
    for (const std::string& line : lines) {
        in = in || line.rfind("the walker's lines, on held-out starts 0..49 of seed ", 0) == 0;
        if (in) verdict.push_back(line);
    }
    return verdict;
}

TEST_F(Gaitevolve, AWalkersRunEndsWithItsChampionsVerdictAsEvalGivesIt) {
    const process::Result ran = run(Args{"run", "--out", "r", "--generations", "3"} + kWalkerRun);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::vector<std::string> out = linesOf(ran.out);
    const std::vector<std::string> verdict = verdictOf(ran.out);
    // Three generations, then the heading, a line per line and the sentence.
    ASSERT_EQ(out.size(), 3u + 5u) << ran.out;
    ASSERT_EQ(verdict.size(), 5u) << ran.out;
    EXPECT_EQ(verdict[0], "the walker's lines, on held-out starts 0..49 of seed 2:");
    EXPECT_EQ(verdict[1].rfind("  the first line: ", 0), 0u) << verdict[1];
    EXPECT_EQ(verdict[2].rfind("  sideways pushes of 2 units/s: left ", 0), 0u) << verdict[2];
    EXPECT_EQ(verdict[3].rfind("  slopes of 3 degrees: +3 ", 0), 0u) << verdict[3];
    // Three generations from nothing do not walk.
    EXPECT_EQ(verdict[4].rfind("the champion falls short of the first line", 0), 0u) << verdict[4];

    const std::vector<std::string> csv = linesOf(readFile(path("r/verdict.csv")));
    ASSERT_EQ(csv.size(), 1u + 5u);
    EXPECT_EQ(csv[0],
              "test,variant,upright,starts,mean_displacement,required_upright,"
              "required_displacement,met");
    const char* const tests[][3] = {{"plain", "", "45"},
                                    {"push", "left", "40"},
                                    {"push", "right", "40"},
                                    {"slope", "+3", "40"},
                                    {"slope", "-3", "40"}};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::vector<std::string> f = fieldsOf(csv[1 + i]);
        ASSERT_EQ(f.size(), 8u) << csv[1 + i];
        EXPECT_EQ(f[0], tests[i][0]);
        EXPECT_EQ(f[1], tests[i][1]);
        EXPECT_EQ(f[3], "50");
        EXPECT_EQ(f[5], tests[i][2]);
        EXPECT_EQ(f[6], i == 0 ? "40" : "");
        EXPECT_EQ(f[7], std::stoi(f[2]) >= std::stoi(f[5]) && (i > 0 || std::stod(f[4]) >= 40)
                            ? "yes"
                            : "no")
            << csv[1 + i];
    }

    // eval says the same of the champion, from the same starts.
    const process::Result plain =
        run({"eval", "r/champion.net", "--suite", "plain", "--workers", "2"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> told = verdictOf(plain.out);
    ASSERT_GE(told.size(), 2u) << plain.out;
    EXPECT_EQ(told[0], verdict[0]);
    EXPECT_EQ(told[1], verdict[1]);

    // A run resumed after it walked says so, and --until-walks does no more.
    const std::string before = readFile(path("r/generations.csv"));
    const SuiteSummary walks{.upright = 50, .starts = 50, .meanDisplacement = 70};
    WalkerVerdict walked;
    for (const WalkerLineTest& row : kWalkerLines) {
        walked.tests.push_back(judgeLineTest(row, walks));
    }
    writeFile(path("r/verdict.csv"), verdictCsv(walked));
    const process::Result done = run({"resume", "r", "--generations", "2", "--until-walks"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out,
              "the run stopped after generation 2 with a champion that meets every line; "
              "--until-walks has nothing to do\n");
    EXPECT_EQ(readFile(path("r/generations.csv")), before);
    EXPECT_EQ(readFile(path("r/verdict.csv")), verdictCsv(walked));
    // Without it the run goes on, and its verdict is its champion's again.
    const process::Result more = run({"resume", "r", "--generations", "1", "--workers", "2"});
    ASSERT_EQ(more.status, 0) << more.err;
    EXPECT_EQ(linesOf(more.out)[0],
              "the run stopped after generation 2 with a champion that meets every line");
    EXPECT_EQ(linesOf(readFile(path("r/generations.csv"))).size(), 1u + 4u);
    EXPECT_FALSE(verdictCsvMeetsEveryLine(readFile(path("r/verdict.csv"))));
}

std::string outOf(int run) { return "out" + std::to_string(run) + ".txt"; }
std::string errOf(int run) { return "err" + std::to_string(run) + ".txt"; }

// Interrupted, a run judges nothing; one interrupted while it judges writes
// no verdict; and a verdict a resume went on from is gone.
TEST_F(Gaitevolve, ARunStoppedBySigintLeavesNoVerdict) {
    int interrupts = 0;
    const auto interrupt = [&](const Args& args, const std::function<bool()>& when) {
        ++interrupts;
        const pid_t tool = process::start(GAITEVOLVE_PATH, args, dir, path(outOf(interrupts)),
                                          path(errOf(interrupts)), 120);
        while (!when() && process::waitFor(tool, std::chrono::seconds(0)) == std::nullopt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(::kill(tool, SIGINT), 0);
        const std::optional<int> status = process::waitFor(tool, std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130)
            << process::commandLine(args) << "\n"
            << readFile(path(errOf(interrupts)));
    };
    const auto rows = [this] { return lineCount(readFile(path("r/generations.csv"))) - 1; };

    interrupt(Args{"run", "--out", "r", "--generations", "100000"} + kWalkerRun,
              [&] { return rows() >= 1; });
    EXPECT_FALSE(std::filesystem::exists(path("r/verdict.csv")));

    succeed({"resume", "r", "--generations", "1", "--workers", "2"});
    ASSERT_TRUE(std::filesystem::exists(path("r/verdict.csv")));
    const int kept = rows();
    interrupt({"resume", "r", "--generations", "100000", "--workers", "2"},
              [&] { return rows() > kept; });
    EXPECT_FALSE(std::filesystem::exists(path("r/verdict.csv")));

    // Judged in this process, the 250 episodes take seconds after the
    // generation's line; a fifth of one in, the judging is under way.
    const long long next = parseCheckpoint(readFile(path("r/checkpoint"))).generation;
    interrupt({"resume", "r", "--generations", "1", "--workers", "0"}, [&] {
        if (readFile(path(outOf(3))).find("gen ") == std::string::npos) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
    });
    EXPECT_FALSE(std::filesystem::exists(path("r/verdict.csv")));
    const std::string err = readFile(path(errOf(3)));
    EXPECT_EQ(err,
              "gaitevolve: SIGINT while the champion was judged, which is given up; the run "
              "stands at its checkpoint after generation " +
                  std::to_string(next) + ", continue with: gaitevolve resume r\n");
}

}  // namespace
}  // namespace gaitlab
