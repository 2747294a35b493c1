/*
 * Checks the frame schedule FramePacer keeps: frameStarted records a frame, and waitBefore tells
 * how long to hold the next one. Time points are passed in by hand, so nothing sleeps and waits
 * compare exactly. At 10 frames a second the period is 100 ms.
 */
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

namespace gaitlab {
namespace {

using std::chrono::milliseconds;
using Clock = FramePacer::Clock;

TEST(FramePacer, SpacesFramesByThePeriod) {
    FramePacer pacer(10);
    const Clock::time_point t0 = Clock::time_point{} + milliseconds(5000);
    EXPECT_EQ(pacer.waitBefore(t0), Clock::duration::zero());  // the first frame waits for nothing
    pacer.frameStarted(t0);
    EXPECT_EQ(pacer.waitBefore(t0), milliseconds(100));
    EXPECT_EQ(pacer.waitBefore(t0 + milliseconds(30)), milliseconds(70));
    EXPECT_EQ(pacer.waitBefore(t0 + milliseconds(100)), Clock::duration::zero());
}

TEST(FramePacer, SmallOversleepsDoNotLowerTheRate) {
    FramePacer pacer(10);
    const Clock::time_point t0 = Clock::time_point{} + milliseconds(5000);
    pacer.frameStarted(t0);
    // Woken 7 ms late, the next frame is still due at 200 ms.
    pacer.frameStarted(t0 + milliseconds(107));
    EXPECT_EQ(pacer.waitBefore(t0 + milliseconds(107)), milliseconds(93));
}

// After a frame 750 ms late the schedule starts again from that frame, so the next is due at 850
// ms. Had the missed slots from 200 ms on stayed due, the wait here would be zero.
TEST(FramePacer, ALateFrameIsNotFollowedByABurst) {
    FramePacer pacer(10);
    const Clock::time_point t0 = Clock::time_point{} + milliseconds(5000);
    pacer.frameStarted(t0);
    pacer.frameStarted(t0 + milliseconds(750));  // a slow frame
    EXPECT_EQ(pacer.waitBefore(t0 + milliseconds(750)), milliseconds(100));
}

}  // namespace
}  // namespace gaitlab
