// The lab stepped on a world thread of its own: the window's frames are
// whole states of the world, and keys reach the world between steps, so
// that the commands' journal replayed on a scene stepped by hand gives the
// same world bit for bit.
#include "app/world_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "app/lab/lab_scene.h"

namespace gaitlab {
namespace {

using namespace std::chrono_literals;

// The real clocks, the frame timer's line kept out of the test's output.
TimeSources quietTimer(std::ostream& out) {
    TimeSources time;
    time.out = &out;
    return time;
}

// The lab as gaitlab --step fixed runs it, on the real clock.
class WorldThreadTest : public ::testing::Test {
  protected:
    WorldThreadTest() {
        ClockSettings clock = kLabClock;
        clock.pacing = StepPacing::Fixed;
        auto lab = std::make_unique<LabScene>(StepClock(clock, quietTimer(timerOut)));
        ClockedWorld& world = lab->clocked();
        const HudSubject subject = hudSubjectFor(*lab);
        threaded = std::make_unique<ThreadedScene>(std::move(lab), world, subject);
        scene = threaded.get();
    }

    // Takes frames until `done` holds of the newest, for at most 20 s.
    void waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < end) scene->stepByClock();
        ASSERT_TRUE(done());
    }

    // A lab without a clock, taken through the journal's first `commands`
    // commands at their steps and fixed steps of 1/60 s in between, up to
    // `steps` steps.
    std::unique_ptr<LabScene> replayed(const std::vector<WorldCommand>& journal,
                                       std::size_t commands, long long steps) {
        auto lab = std::make_unique<LabScene>(std::nullopt);
        const auto stepTo = [&lab](long long step) {
            while (lab->world().stepCount() < step) lab->stepFixed(kFixedStepSeconds);
        };
        for (std::size_t i = 0; i < commands; ++i) {
            const WorldCommand& c = journal[i];
            stepTo(c.atStep);
            switch (c.kind) {
                case WorldCommand::Kind::Key:
                    lab->key(c.key);
                    break;
                case WorldCommand::Kind::Arrow:
                    lab->arrow(c.arrow);
                    break;
                case WorldCommand::Kind::Step:
                    lab->stepFixed(c.dt);
                    break;
                case WorldCommand::Kind::Hold:
                    break;
            }
        }
        stepTo(steps);
        EXPECT_EQ(lab->world().stepCount(), steps);
        return lab;
    }

    std::ostringstream timerOut;
    std::unique_ptr<ThreadedScene> threaded;
    ThreadedScene* scene;  // stays when the test hands `threaded` on
};

TEST_F(WorldThreadTest, KeysReachTheWorldAndAnswerAsTheSceneDoes) {
    EXPECT_EQ(threaded->key('h'), KeyResult::Handled);
    EXPECT_EQ(threaded->figureCount(), 1u);  // already in the frame taken
    EXPECT_EQ(threaded->key('x'), KeyResult::Ignored);
    EXPECT_EQ(threaded->arrow(ArrowKey::Up), KeyResult::Ignored);
    EXPECT_EQ(threaded->key('q'), KeyResult::Quit);
    const auto journal = threaded->journal();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].key, 'h');
    EXPECT_EQ(journal[3].key, 'q');
}

TEST_F(WorldThreadTest, TheWorldKeepsItsOwnPaceAndFramesFollow) {
    threaded->key('h');
    waitFor([this] { return threaded->steps() >= 30; });
    EXPECT_NEAR(threaded->simulatedSeconds(), threaded->steps() / 60.0, 1e-9);
}

TEST_F(WorldThreadTest, EveryFrameIsAWholeStateAndTheJournalReplaysTheWorld) {
    // Figures dropped while the world runs, at whatever steps the keys meet.
    for (int i = 0; i < 4; ++i) {
        threaded->key('h');
        std::this_thread::sleep_for(25ms);
        threaded->stepByClock();
    }
    // A frame taken while the world runs on.
    waitFor([this] { return threaded->steps() >= 20; });
    DrawList midway;
    threaded->draw(midway);
    const long long midwaySteps = threaded->steps();
    const std::size_t midwayCommands = threaded->commandsShown();
    threaded->key('h');
    waitFor([this, midwaySteps] { return threaded->steps() >= midwaySteps + 15; });
    // Held, then stepped by hand: the last frame is the world's last state.
    threaded->hold(true);
    threaded->stepFixed(kFixedStepSeconds);
    threaded->stepFixed(kFixedStepSeconds);
    const long long endSteps = threaded->steps();
    const std::size_t endCommands = threaded->commandsShown();
    std::this_thread::sleep_for(50ms);
    threaded->stepByClock();
    EXPECT_EQ(threaded->steps(), endSteps) << "the world stepped while held";
    DrawList end;
    threaded->draw(end);
    const std::vector<WorldCommand> journal = threaded->journal();

    ASSERT_GT(midway.size(), 0u);
    DrawList replayedMidway;
    replayed(journal, midwayCommands, midwaySteps)->draw(replayedMidway);
    EXPECT_TRUE(midway == replayedMidway) << "the frame at step " << midwaySteps;
    DrawList replayedEnd;
    EXPECT_EQ(endCommands, journal.size());
    const auto lab = replayed(journal, endCommands, endSteps);
    lab->draw(replayedEnd);
    EXPECT_TRUE(end == replayedEnd) << "the frame at step " << endSteps;
    EXPECT_EQ(lab->getHumanoids().size(), 5u);
}

TEST_F(WorldThreadTest, AHeldWorldTakesUpWhereItStopped) {
    threaded->key('h');
    waitFor([this] { return threaded->steps() >= 5; });
    threaded->hold(true);
    const long long held = threaded->steps();
    std::this_thread::sleep_for(300ms);  // 18 steps' worth
    threaded->hold(false);
    EXPECT_EQ(threaded->steps(), held);
    waitFor([this, held] { return threaded->steps() > held; });
    // The time held is not made up for: far fewer than 18 steps at once.
    EXPECT_LT(threaded->steps(), held + 8);
}

TEST_F(WorldThreadTest, TheDisplayLinePausesStepsAndCountsTheThreadsWorld) {
    std::ostringstream report;
    ThreadedScene* world = scene;
    HudScene hud(std::move(threaded), hudSubjectFor(*world), report);
    hud.key('h');
    hud.key('h');
    EXPECT_EQ(hud.key('p'), KeyResult::Handled);
    const long long paused = world->steps();
    EXPECT_EQ(hud.overlay().rfind("figures 2  time ", 0), 0u) << hud.overlay();
    std::this_thread::sleep_for(100ms);
    hud.stepByClock();
    EXPECT_EQ(world->steps(), paused);
    EXPECT_EQ(hud.key('n'), KeyResult::Handled);
    EXPECT_EQ(world->steps(), paused + 1);
    hud.key('p');
    waitFor([world, paused] { return world->steps() > paused + 1; });
    EXPECT_EQ(hud.key('q'), KeyResult::Quit);
    EXPECT_EQ(report.str().rfind("figures 2  time ", 0), 0u) << report.str();
}

TEST(WorldThreadPriority, TheWindowsThreadYieldsToTheWorldOnlyWhenThreaded) {
    // On threads of their own, so that the test's thread keeps its priority.
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        int before = 0, after = 0;
        std::thread window([&] {
            const auto self = static_cast<id_t>(syscall(SYS_gettid));
            before = getpriority(PRIO_PROCESS, self);
            std::ostringstream timerOut, report;
            ClockSettings clock = kLabClock;
            clock.pacing = threaded ? StepPacing::Fixed : StepPacing::Measured;
            auto lab = std::make_unique<LabScene>(StepClock(clock, quietTimer(timerOut)));
            const std::unique_ptr<Scene> scene =
                windowScene(std::move(lab), threaded, false, report);
            after = getpriority(PRIO_PROCESS, self);
        });
        window.join();
        // Lowering one's own priority is always allowed (up to 19).
        EXPECT_EQ(after, threaded ? std::min(before + kDrawingNice, 19) : before);
    }
}

}  // namespace
}  // namespace gaitlab
