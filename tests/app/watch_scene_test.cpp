// The watch scene plays the very episode the evolution tool scores: the same
// trajectory row for row, paced by a clock that only decides how many fixed
// steps a cycle takes, with restart, pause and the overlay.
#include "app/watch/watch_scene.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/watch/trace_recorder.h"
#include "episode/trace_writer.h"
#include "humanoid/body_library.h"
#include "io/file_error.h"
#include "support/recording_renderer.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

std::vector<float> someWeights(int count) {
    std::vector<float> weights(count);
    for (int i = 0; i < count; ++i) weights[i] = static_cast<float>(std::sin(1.3 * i + 0.4));
    return weights;
}

// The sound body reading posture: under torque control this network falls
// within a third of a second, an early end; under target control it plays
// longer.
WatchSettings someEpisode(double seconds, ControlMode control = ControlMode::Target) {
    WatchSettings watch;
    watch.episode.body = chooseBody("sound");
    watch.episode.seconds = seconds;
    watch.episode.control = control;
    watch.episode.sense = "posture";
    watch.weights = someWeights(85);
    watch.key = StartKey{5, kHeldOutGeneration, 2};
    return watch;
}

// What gaitevolve eval --start 2 --trace writes for the same episode.
std::string evalTrace(const WatchSettings& watch) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    TraceWriter::writeHeader(out, *episodeBody(watch.episode));
    TraceWriter writer(out);
    writer.beginEpisode(watch.key.start);
    runEpisode(watch.episode, watch.weights, watch.key, &writer);
    std::fclose(out);
    std::string trace(text, size);
    std::free(text);
    return trace;
}

class WatchTraceTest : public TempDirTest {};

TEST_F(WatchTraceTest, StepsOfTheSceneWriteTheTraceTheToolWritesByteForByte) {
    // Played to the end, and ended early by a fall.
    for (ControlMode control : {ControlMode::Target, ControlMode::Torque}) {
        SCOPED_TRACE(kControlNames.name(control));
        const WatchSettings watch = someEpisode(4, control);
        const std::string path = dir + "/watch-" + kControlNames.name(control) + ".csv";
        {
            WatchScene scene(
                watch, std::nullopt,
                std::make_unique<TraceRecorder>(path, watch.key.start, episodeBody(watch.episode)));
            int cycles = 0;
            while (!scene.finished() && cycles < 1000) {
                scene.stepByClock();
                ++cycles;
            }
            ASSERT_TRUE(scene.finished());
            EXPECT_EQ(scene.current().stepsTaken(), cycles);  // one step a cycle without a clock
            const EpisodeResult scored = runEpisode(watch.episode, watch.weights, watch.key);
            EXPECT_EQ(scene.current().result().fitness, scored.fitness);
            EXPECT_EQ(scene.current().fitnessSoFar(), scored.fitness);
            EXPECT_EQ(scene.current().currentOutcome(), scored.outcome);
        }
        EXPECT_EQ(readFile(path), evalTrace(watch));
    }
}

TEST_F(WatchTraceTest, ARestartBeginsTheTraceAfresh) {
    const WatchSettings watch = someEpisode(2);
    const std::string path = dir + "/watch.csv";
    {
        WatchScene scene(
            watch, std::nullopt,
            std::make_unique<TraceRecorder>(path, watch.key.start, episodeBody(watch.episode)));
        for (int i = 0; i < 30; ++i) scene.stepFixed(kStepSeconds);
        EXPECT_EQ(scene.key('r'), KeyResult::Handled);
        EXPECT_EQ(scene.current().stepsTaken(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));  // not before an end
        while (!scene.finished()) scene.stepFixed(kStepSeconds);
    }
    EXPECT_EQ(readFile(path), evalTrace(watch));
}

TEST_F(WatchTraceTest, AWindowClosedBeforeTheEndLeavesAnExistingFileAlone) {
    const WatchSettings watch = someEpisode(2);
    const std::string path = dir + "/watch.csv";
    std::ofstream(path) << "kept\n";
    {
        WatchScene scene(
            watch, std::nullopt,
            std::make_unique<TraceRecorder>(path, watch.key.start, episodeBody(watch.episode)));
        for (int i = 0; i < 10; ++i) scene.stepFixed(kStepSeconds);
    }
    EXPECT_EQ(readFile(path), "kept\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);  // no temporary left behind
}

TEST_F(WatchTraceTest, AnUnwritablePathIsRefusedAtOnce) {
    EXPECT_THROW(TraceRecorder(dir + "/missing/watch.csv", 0, builtInBody("sound")), FileError);
}

// A counter the test moves by hand, in milliseconds.
struct ManualClock {
    std::int64_t now = 0;
    HighResCounter counter() {
        return HighResCounter{[] { return std::optional<std::int64_t>(1000); },
                              [this] { return now; }};
    }
};

TEST(WatchPacing, TheClockDecidesHowManyFixedStepsACycleTakes) {
    ManualClock clock;
    WatchScene scene(someEpisode(20), clock.counter());
    clock.now += 50;  // three steps of 16.7 ms, and 0.0 ms over
    EXPECT_TRUE(scene.stepByClock());
    EXPECT_EQ(scene.current().stepsTaken(), 3);
    clock.now += 10;  // not a whole step yet
    EXPECT_FALSE(scene.stepByClock());
    clock.now += 10;  // with the 10 before, one
    scene.stepByClock();
    EXPECT_EQ(scene.current().stepsTaken(), 4);
    // However far the clock jumps, a step stays 1/60 s.
    EXPECT_EQ(scene.current().time(), 4 * kStepSeconds);
}

TEST(WatchPacing, APauseHoldsTheEpisodeAndIsNotMadeUpFor) {
    ManualClock clock;
    WatchScene scene(someEpisode(20), clock.counter());
    clock.now += 34;
    scene.stepByClock();
    const int before = scene.current().stepsTaken();
    EXPECT_EQ(scene.key('p'), KeyResult::Handled);
    EXPECT_TRUE(scene.paused());
    clock.now += 5000;
    EXPECT_FALSE(scene.stepByClock());
    EXPECT_EQ(scene.current().stepsTaken(), before);
    EXPECT_NE(scene.overlay().find("paused"), std::string::npos);
    scene.key('p');
    clock.now += 17;
    scene.stepByClock();
    EXPECT_EQ(scene.current().stepsTaken(), before + 1);
}

TEST(WatchPacing, RecordingTakesOneStepPerCycleAndIgnoresRestartAndPause) {
    ManualClock clock;
    WatchSettings watch = someEpisode(20);
    watch.recording = true;
    WatchScene scene(watch, clock.counter());
    clock.now += 1000;
    scene.stepByClock();
    EXPECT_EQ(scene.current().stepsTaken(), 1);
    EXPECT_EQ(scene.key('p'), KeyResult::Ignored);
    EXPECT_EQ(scene.key('r'), KeyResult::Ignored);
    EXPECT_EQ(scene.current().stepsTaken(), 1);
    EXPECT_EQ(scene.key('q'), KeyResult::Quit);
}

TEST(WatchKeys, OnlyLowerCaseRPAndQAreCommands) {
    for (int key = 0; key < 256; ++key) {
        SCOPED_TRACE(key);
        const WatchCommand expected = key == 'r'   ? WatchCommand::Restart
                                      : key == 'p' ? WatchCommand::Pause
                                      : key == 'q' ? WatchCommand::Quit
                                                   : WatchCommand::None;
        EXPECT_EQ(watchCommandForKey(static_cast<unsigned char>(key)), expected);
    }
}

TEST(WatchOverlay, SaysTimeFitnessAndWhetherUpright) {
    WatchScene scene(someEpisode(20, ControlMode::Torque), std::nullopt);
    EXPECT_EQ(scene.overlay(), "start 2  t 0.00 s  fitness 0.000  upright");
    for (int i = 0; i < 6; ++i) scene.stepFixed(kStepSeconds);
    char expected[160];
    std::snprintf(expected, sizeof expected, "start 2  t 0.10 s  fitness %.3f  upright",
                  scene.current().fitnessSoFar());
    EXPECT_EQ(scene.overlay(), expected);
    while (!scene.finished()) scene.stepFixed(kStepSeconds);
    ASSERT_FALSE(scene.current().upright());  // this network falls
    const std::string end = scene.overlay();
    EXPECT_NE(end.find(kOutcomeNames.name(scene.current().currentOutcome())), std::string::npos)
        << end;
    EXPECT_NE(end.find("ended: "), std::string::npos) << end;
    // The last pose stays: nothing more happens until r.
    const double time = scene.current().time();
    scene.stepFixed(kStepSeconds);
    EXPECT_EQ(scene.current().time(), time);
}

TEST(WatchCamera, FollowsTheTorso) {
    WatchScene scene(someEpisode(20), std::nullopt);
    for (int i = 0; i < 30; ++i) scene.stepFixed(kStepSeconds);
    const auto focus = scene.cameraFocus();
    ASSERT_TRUE(focus.has_value());
    const dReal* torso = dBodyGetPosition(scene.current().figure().getBody());
    EXPECT_EQ((*focus)[0], torso[0]);
    EXPECT_EQ((*focus)[2], torso[2]);
}

TEST(WatchDrawing, DrawsTheSlabThenTheFigure) {
    WatchScene scene(someEpisode(20), std::nullopt);
    testing::RecordingRenderer renderer;
    scene.draw(renderer);
    int boxes = 0, spheres = 0;
    for (const auto& call : renderer.calls) {
        boxes += call.kind == "box";
        spheres += call.kind == "sphere";
    }
    EXPECT_EQ(boxes, 1 + 9);  // the slab, nine box segments
    EXPECT_EQ(spheres, 1);    // the head
    // The slab first, where the lab draws it, its top the episode's ground.
    const auto slab = std::find_if(renderer.calls.begin(), renderer.calls.end(),
                                   [](const auto& call) { return call.kind == "box"; });
    EXPECT_EQ(slab->position[1], -3.0f);
    EXPECT_EQ(slab->size[1], 1.0);
}

}  // namespace
}  // namespace gaitlab
