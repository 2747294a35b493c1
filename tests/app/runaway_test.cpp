// A figure the engine is about to fail on is taken out of the lab's or the
// bench's world with one line, and the program goes on: at 1 ms cycles the
// lab's measured steps are short enough for a crowd to blow a figure up,
// which once ended the program in an engine assertion.

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/bench/bench_scene.h"
#include "app/clock/scripted_time.h"
#include "support/driven_figure.h"

namespace gaitlab {
namespace {

bool allFinite(const Humanoid& figure) {
    for (const SceneObject* segment : figure.segments()) {
        const dReal* p = dBodyGetPosition(segment->getBody());
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
    }
    return true;
}

// What an explosion leaves on a segment, short of what the engine checks.
const struct Blowup {
    const char* what;
    std::function<void(dBodyID)> apply;
    const char* reason;
} kBlowups[] = {
    {"a NaN spin", [](dBodyID b) { dBodySetAngularVel(b, std::nan(""), 0, 0); }, "is not finite"},
    {"a speed growing without end", [](dBodyID b) { dBodySetLinearVel(b, 0, 3e6, 0); },
     "is moving at 3e+06 units/s"},
    {"flung far away", [](dBodyID b) { dBodySetPosition(b, 0, 0, -4e8); },
     "is 4e+08 units from the origin"},
};

TEST(Runaways, TheLabTakesOutAFigureAboutToBreakTheEngineAndGoesOn) {
    for (const Blowup& blowup : kBlowups) {
        SCOPED_TRACE(blowup.what);
        testing::ScriptedLab lab(StepPacing::Measured);
        for (int i = 0; i < 3; ++i) lab.scene.spawnHumanoid();
        for (int ms = 0; ms < 200; ++ms) lab.cycle(1);
        blowup.apply(lab.scene.getHumanoids()[1]->segments()[2]->getBody());
        for (int ms = 0; ms < 1000; ++ms) lab.cycle(1);

        EXPECT_EQ(lab.notices.str(), std::string("gaitlab: figure 2 taken out of the world: a "
                                                 "segment ") +
                                         blowup.reason + ", which the engine would soon fail on\n");
        EXPECT_EQ(lab.scene.figureNumbers(), (std::vector<int>{1, 3}));
        EXPECT_EQ(lab.scene.getNetworks().size(), 2u);
        for (const auto& figure : lab.scene.getHumanoids()) EXPECT_TRUE(allFinite(*figure));
        EXPECT_NEAR(lab.scene.world().simulatedSeconds(), 1.2, 1e-6);
        // Later figures keep their own numbers.
        lab.scene.spawnHumanoid();
        EXPECT_EQ(lab.scene.figureNumbers().back(), 4);
    }
}

TEST(Runaways, TheBenchTakesOutABoxOrAFigureAboutToBreakTheEngine) {
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "box" : "humanoid");
        testing::ScriptedTime time;
        std::ostringstream notices;
        BenchScene bench(StepClock(kBenchClock, time.sources()), benchProgram().world,
                         SlabKind::Thin, notices);
        bench.spawnHumanoid();
        BoxBody& dropped = bench.spawnBox();
        Humanoid& driven = bench.spawnHumanoid();
        const auto cycles = [&](int n) {
            for (int i = 0; i < n; ++i) {
                time.now += 1;
                bench.stepByClock();
            }
        };
        cycles(100);
        kBlowups[0].apply(box ? dropped.getBody() : driven.getTorso().getBody());
        cycles(500);
        EXPECT_EQ(notices.str(), box ? "gaitbench: box 1 taken out of the world: it is not finite, "
                                       "which the engine would soon fail on\n"
                                     : "gaitbench: humanoid 2 taken out of the world: a segment is "
                                       "not finite, which the engine would soon fail on\n");
        EXPECT_EQ(bench.objects().size(), 3u);
        EXPECT_EQ(bench.getDrivenHumanoid() != nullptr, box);
        // The keys go on working on what is left.
        bench.spawnBox();
        EXPECT_TRUE(bench.kick());
        cycles(100);
        EXPECT_EQ(bench.objectNames().back(), "box 2");
    }
}

}  // namespace
}  // namespace gaitlab
