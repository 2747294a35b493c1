#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>

#include "app/clock/frame_timer.h"
#include "app/clock/high_res_timer.h"

namespace gaitlab {
namespace {

TEST(FrameTimer, AnnouncesItselfOnTheGivenStreamOnly) {
    std::ostringstream out;
    FrameTimer timer(out, [] { return std::int64_t{0}; });
    EXPECT_EQ(out.str(), "Initializing Timer - CLOCKS_PER_SEC = 1000\n\n");
    timer.restart();
    timer.elapsedSeconds();
    EXPECT_EQ(out.str(), "Initializing Timer - CLOCKS_PER_SEC = 1000\n\n");
}

TEST(FrameTimer, EachReadingConsumesItsInterval) {
    std::ostringstream out;
    std::int64_t now = 5000;
    FrameTimer timer(out, [&] { return now; });
    timer.restart();
    // Readings 0, 40 and 70 ms after the restart.
    EXPECT_EQ(timer.elapsedSeconds(), 0.0f);
    now += 40;
    EXPECT_EQ(timer.elapsedSeconds(), 0.04f);
    now += 30;
    EXPECT_EQ(timer.elapsedSeconds(), 0.03f);
    // Two readings in the same millisecond.
    EXPECT_EQ(timer.elapsedSeconds(), 0.0f);
    // 100 ms gives the float nearest 0.1, which lies above 0.1.
    now += 100;
    const float tenth = timer.elapsedSeconds();
    EXPECT_EQ(tenth, 0.1f);
    EXPECT_GT(static_cast<double>(tenth), 0.1);
}

TEST(FrameTimer, FirstReadingMeasuresFromTheLastRestart) {
    std::ostringstream out;
    std::int64_t now = 0;
    FrameTimer timer(out, [&] { return now; });
    now = 700;
    timer.restart();
    now = 715;
    EXPECT_EQ(timer.elapsedSeconds(), 0.015f);
}

// A counter whose readings the test sets, counting how often it is read.
struct ScriptedCounter {
    std::optional<std::int64_t> frequency = 1000;
    std::int64_t now = 0;
    int reads = 0;

    HighResCounter source() {
        return HighResCounter{[this] { return frequency; },
                              [this] {
                                  ++reads;
                                  return now;
                              }};
    }
};

TEST(HighResTimer, StartFailsWithoutACounterAndReadsNoCount) {
    ScriptedCounter counter;
    counter.frequency.reset();
    HighResTimer timer(counter.source());
    EXPECT_FALSE(timer.start());
    EXPECT_EQ(counter.reads, 0);
}

TEST(HighResTimer, ConstructionReadsNothing) {
    ScriptedCounter counter;
    HighResTimer timer(counter.source());
    EXPECT_EQ(counter.reads, 0);
    EXPECT_TRUE(timer.start());
    EXPECT_EQ(counter.reads, 1);
}

TEST(HighResTimer, FirstReadingMeasuresFromStartThenEachConsumesItsInterval) {
    ScriptedCounter counter;
    counter.now = 2000;
    HighResTimer timer(counter.source());
    counter.now = 3000;  // time before start does not count
    ASSERT_TRUE(timer.start());
    counter.now = 3500;
    EXPECT_EQ(timer.elapsedSeconds(), 0.5f);
    counter.now = 3750;
    EXPECT_EQ(timer.elapsedSeconds(), 0.25f);
    EXPECT_EQ(timer.elapsedSeconds(), 0.0f);
}

TEST(HighResTimer, QuotientIsRoundedOnceToFloat) {
    ScriptedCounter counter;
    counter.frequency = 3;
    HighResTimer timer(counter.source());
    ASSERT_TRUE(timer.start());
    counter.now = 1;
    EXPECT_EQ(timer.elapsedSeconds(), static_cast<float>(1.0 / 3.0));
}

TEST(HighResTimer, LargeCountsKeepSmallIntervals) {
    // Nanoseconds of an uptime of about eleven days: a float holds such counts
    // only to tens of milliseconds, so the difference must be taken first.
    ScriptedCounter counter;
    counter.frequency = 1000000000;
    counter.now = 1000000000000000;
    HighResTimer timer(counter.source());
    ASSERT_TRUE(timer.start());
    counter.now += 16000000;
    EXPECT_EQ(timer.elapsedSeconds(), 0.016f);
}

}  // namespace
}  // namespace gaitlab
