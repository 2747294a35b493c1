// The commands an episode walks under: drawn from its start alone, within
// their ranges, and written and read back as trace lines bit for bit.
#include "episode/command_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "episode/episode.h"

namespace gaitlab {
namespace {

// The tests below repeat these numbers as literals: speeds 1 to 4, turns up to 0.6 either way, a
// quarter standing, holds of 3 to 8 s. A change here has to be carried into their expectations.
const CommandRanges kRanges{.speedMost = 4,
                            .speedLeast = 1,
                            .turnMost = 0.6,
                            .standShare = 0.25,
                            .holdLeast = 3,
                            .holdMost = 8};

TEST(DrawCommands, TheSameStartDrawsTheSameAndEveryOtherStartItsOwn) {
    const CommandSchedule one = drawCommands(kRanges, StartKey{7, 3, 2}, 60);
    EXPECT_EQ(drawCommands(kRanges, StartKey{7, 3, 2}, 60), one);
    // Each of these keys differs from {7, 3, 2} in a single field, so a draw that ignored one of
    // the three fields would give an equal schedule here and fail.
    for (const StartKey other : {StartKey{8, 3, 2}, StartKey{7, 4, 2}, StartKey{7, 3, 3},
                                 StartKey{7, kHeldOutGeneration, 2}}) {
        EXPECT_NE(drawCommands(kRanges, other, 60), one);
    }
    // No ranges, no commands.
    EXPECT_TRUE(drawCommands(CommandRanges{}, StartKey{7, 3, 2}, 60).empty());
}

TEST(DrawCommands, EachCommandIsWithinItsRangesAndHeldForItsTime) {
    int standing = 0, commands = 0;
    // Pooling 50 starts steadies the standing share checked at the end. One 60 s schedule is too
    // few for that: with holds of at least 3 s it has at most 20 commands.
    for (std::int64_t start = 0; start < 50; ++start) {
        const CommandSchedule s = drawCommands(kRanges, StartKey{1, 0, start}, 60);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.front().step, 0);
        for (std::size_t i = 0; i < s.size(); ++i) {
            ++commands;
            // Standing means both values are zero. A command that turned on the spot would go to
            // the other branch and fail the least speed of 1.
            if (s[i].speed == 0 && s[i].turnRate == 0) {
                ++standing;
            } else {
                EXPECT_GE(s[i].speed, 1);
                EXPECT_LT(s[i].speed, 4);
                EXPECT_LE(std::fabs(s[i].turnRate), 0.6);
            }
            // A hold is measured as the gap to the next command, so the last command has none to
            // measure.
            if (i + 1 < s.size()) {
                // 3 to 8 s of 60 steps.
                const int held = s[i + 1].step - s[i].step;
                EXPECT_GE(held, 180);
                EXPECT_LE(held, 480);
            } else {
                // The last takes hold before the end.
                EXPECT_LT(s[i].step, 3600);
            }
        }
    }
    // A quarter of the commands, give or take the draw's spread.
    EXPECT_NEAR(static_cast<double>(standing) / commands, 0.25, 0.06) << commands;
}

// All three schedules come from one key, with shares of 0, a quarter and 1. If standing changed
// how much was drawn, later commands would shift and the steps or values would no longer match.
TEST(DrawCommands, TheShareStandingChangesWhichStandAndNothingElse) {
    CommandRanges none = kRanges, all = kRanges;
    none.standShare = 0;
    all.standShare = 1;
    const StartKey key{5, 1, 0};
    const CommandSchedule moving = drawCommands(none, key, 60);
    const CommandSchedule some = drawCommands(kRanges, key, 60);
    const CommandSchedule still = drawCommands(all, key, 60);
    ASSERT_EQ(some.size(), moving.size());
    ASSERT_EQ(still.size(), moving.size());
    for (std::size_t i = 0; i < moving.size(); ++i) {
        // No moving command has speed 0, which lets the check below take speed 0 as the mark of a
        // standing command.
        EXPECT_NE(moving[i].speed, 0);
        EXPECT_EQ(still[i].speed, 0);
        EXPECT_EQ(still[i].turnRate, 0);
        EXPECT_EQ(some[i].step, moving[i].step);
        if (some[i].speed != 0) {
            EXPECT_EQ(some[i], moving[i]);
        }
    }
}

TEST(CommandLines, ReadBackBitForBitFromAnyTextThatHoldsThem) {
    const CommandSchedule drawn = drawCommands(kRanges, StartKey{3, 0, 1}, 30);
    // The header and the rows of numbers between the command lines are there to be skipped by the
    // reader.
    std::string text = "time,torso_x\n0.0166,1\n";
    for (const CommandChange& change : drawn) text += commandLine(change) + "1,2\n";
    // The comparison is exact, so the printed speeds and turns must carry enough digits to restore
    // the same doubles.
    EXPECT_EQ(readCommandLines(text), drawn);
    // The seconds in the line follow from the step: 180 / 60 = 3.00.
    EXPECT_EQ(commandLine({.step = 180, .speed = 2, .turnRate = -0.3}),
              "# command from step 180 (3.00 s): speed 2, turn -0.3\n");
}

TEST(CommandLines, ADamagedScheduleIsRefusedNamingItsLine) {
    // A valid opening line. Cases that begin with it put their fault on the second line, which
    // shows that the reported line number is counted.
    const std::string first = "# command from step 0 (0.00 s): speed 1, turn 0\n";
    const struct {
        const char* why;
        std::string text;
        // A fragment looked for anywhere in the message, not the whole of it.
        const char* says;
    } cases[] = {
        {"none at all", "time,x\n1,2\n", "no command lines"},
        {"not from the start", "# command from step 5 (0.08 s): speed 1, turn 0\n",
         "line 1: the first command must be from step 0"},
        {"out of order", first + "# command from step 0 (0.00 s): speed 2, turn 0\n",
         "line 2: step 0 is not after the command before it"},
        {"too fast", first + "# command from step 9 (0.15 s): speed 11, turn 0\n",
         "line 2: speed 11 is not from -10 to 10 units/s"},
        {"turning too fast", "# command from step 0 (0.00 s): speed 1, turn -3.5\n",
         "line 1: turn -3.5 is not from -3 to 3 rad/s"},
        {"not a number", "# command from step 0 (0.00 s): speed nan, turn 0\n",
         "line 1: speed nan is not"},
        {"cut short", "# command from step 0 (0.00 s): speed 1\n", "line 1: expected"},
        {"something after", "# command from step 0 (0.00 s): speed 1, turn 0 and on\n",
         "line 1: expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            // Reaching the next line means nothing was thrown. An exception of another type is not
            // caught below and fails the test as well.
            readCommandLines(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace gaitlab
