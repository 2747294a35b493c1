/*
 * Feeds one table of command lines to the option parsers of two programs and requires the same
 * outcome from both. Each row is turned into an argument vector, parsed first into lab options and
 * then into bench options, with standard error captured across the two calls. A row that expects a
 * status is judged by that status and the captured error lines; a row without one is judged by the
 * window settings both parsers filled in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/bench/bench_options.h"
#include "app/lab/lab_options.h"

namespace gaitlab {
namespace {

// One table row. When status is set, draw, fps and hud are not compared, so refused rows hold mere
// fillers there.
struct Case {
    const char* name;
    std::vector<const char*> args;  // after the program name
    std::optional<int> status;      // nothing: go on
    DrawMode draw;
    // Expected as 0 when --fps is not given, although an explicit "--fps 0" is refused.
    int fps;
    bool hud;
};

class WindowOptions : public ::testing::TestWithParam<Case> {};

TEST_P(WindowOptions, LabAndBenchReadTheSameWindowOptions) {
    const Case& c = GetParam();
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const int argc = static_cast<int>(argv.size());

    ::testing::internal::CaptureStderr();
    LabOptions lab;
    // An empty status matches only an empty result: a parser that returned 0 would fail a row that
    // expects to go on.
    EXPECT_EQ(parseLabOptions(argc, argv.data(), lab), c.status);
    BenchOptions bench;
    EXPECT_EQ(parseBenchOptions(argc, argv.data(), bench), c.status);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    if (c.status) {
        // One line from each program, naming it.
        EXPECT_EQ(errors.rfind("gaitlab: ", 0), 0u) << errors;
        // The leading newline ties this to the start of a later line, so the lab parser must run
        // before the bench parser.
        EXPECT_NE(errors.find("\ngaitbench: "), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
        return;
    }
    // Both pairs must deduce to one type for this list to compile, so the two programs have to
    // share their shell and hud types.
    for (const auto& [shell, hud] :
         {std::pair{lab.shell, lab.hud}, std::pair{bench.shell, bench.hud}}) {
        EXPECT_EQ(shell.draw, c.draw);
        EXPECT_EQ(shell.maxFramesPerSecond, c.fps);
        EXPECT_EQ(hud, c.hud);
    }
    // Both parsers were given "prog" as the program name, so these names cannot come from the
    // command line.
    EXPECT_EQ(lab.shell.programName, "gaitlab");
    EXPECT_EQ(bench.shell.programName, "gaitbench");
}

// The names become part of the test names, so each must be unique and free of spaces and
// punctuation. The fps rows sit on both sides of the limits: 1 and 1000 pass, 0 and 1001 are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowOptions,
    ::testing::Values(
        // No option: the window as it always was.
        Case{"Nothing", {}, std::nullopt, DrawMode::Immediate, 0, false},
        Case{"Instanced", {"--draw", "instanced"}, std::nullopt, DrawMode::Instanced, 0, false},
        Case{"ImmediateWithHud",
             {"--draw=immediate", "--hud"},
             std::nullopt,
             DrawMode::Immediate,
             0,
             true},
        Case{"All",
             {"--fps", "30", "--hud", "--draw", "instanced"},
             std::nullopt,
             DrawMode::Instanced,
             30,
             true},
        Case{"OneFrame", {"--fps", "1"}, std::nullopt, DrawMode::Immediate, 1, false},
        Case{"ThousandFrames", {"--fps", "1000"}, std::nullopt, DrawMode::Immediate, 1000, false},
        // Refused, one line and status 2 each:
        Case{"ZeroFrames", {"--fps", "0"}, 2, {}, 0, false},  // no frames at all
        Case{"NegativeFrames", {"--fps", "-5"}, 2, {}, 0, false},
        Case{"TooManyFrames", {"--fps", "1001"}, 2, {}, 0, false},  // more than a frame a
                                                                    // millisecond
        Case{"WordForFrames", {"--fps", "thirty"}, 2, {}, 0, false},
        Case{"FractionOfFrames", {"--fps", "2.5"}, 2, {}, 0, false},
        Case{"MissingFrames", {"--fps"}, 2, {}, 0, false},  // value missing
        Case{"UnknownMode", {"--draw", "fast"}, 2, {}, 0, false},
        Case{"CapitalisedMode", {"--draw", "Instanced"}, 2, {}, 0, false},  // names are
                                                                            // case-sensitive
        Case{"StrayArgument", {"stray"}, 2, {}, 0, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gaitlab
