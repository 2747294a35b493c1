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
#include <map>
#include <set>
#include <sstream>

#include "app/watch/trace_recorder.h"
#include "episode/trace_writer.h"
#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "humanoid/program_definition.h"
#include "io/file_error.h"
#include "support/recording_renderer.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

// Builds weights from a sine of the index instead of a random source, so each run of the tests
// plays the same network. The values lie within -1 and 1 and follow no simple pattern; the first
// is sin(0.4), about 0.389.
std::vector<float> someWeights(int count) {
    std::vector<float> weights(count);
    for (int i = 0; i < count; ++i) weights[i] = static_cast<float>(std::sin(1.3 * i + 0.4));
    return weights;
}

// The sound body reading posture: under torque control this network falls
// within a third of a second, an early end; under target control it plays
// longer.
WatchedNetwork someNetwork(double seconds, ControlMode control = ControlMode::Target) {
    // Fills in one lane's network. The scene and runEpisode are given the same fields, which is
    // what lets the tests demand equal fitness and equal trace bytes.
    WatchedNetwork network;
    network.name = "some.net";
    network.episode.body = chooseBody("sound");
    network.episode.seconds = seconds;
    network.episode.control = control;
    network.episode.sense = "posture";
    // The count 85 goes with the body and the sense chosen above, and is written out again in
    // standingEpisode and comparedPair. If body or sense changes, change it in those places too;
    // steeredEpisode asks episodeNetwork for its count instead.
    network.weights = someWeights(85);
    return network;
}

// A single lane on a fixed start. The key's last field is the start, which the overlay prints as
// "start 2" and the trace recorder is handed as well.
WatchSettings someEpisode(double seconds, ControlMode control = ControlMode::Target) {
    WatchSettings watch;
    watch.networks = {someNetwork(seconds, control)};
    watch.key = StartKey{5, kHeldOutGeneration, 2};
    return watch;
}

// What gaitevolve eval --start 2 --trace writes for the same episode.
std::string evalTrace(const WatchSettings& watch) {
    // Writes the trace into memory, header first and then the rows the writer receives while
    // runEpisode plays. Just the first network is traced, so this is the reference for scenes with
    // one lane.
    const WatchedNetwork& network = watch.networks.front();
    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream allocates the buffer itself and sets text and size when the stream is flushed
    // or closed, so neither may be read before the fclose below.
    std::FILE* out = open_memstream(&text, &size);
    TraceWriter::writeHeader(out, *episodeBody(network.episode));
    TraceWriter writer(out);
    writer.beginEpisode(watch.key.start);
    runEpisode(network.episode, network.weights, watch.key, &writer);
    std::fclose(out);
    std::string trace(text, size);
    // The string has taken its copy by now; the buffer that open_memstream allocated belongs to
    // the caller and is released here.
    std::free(text);
    return trace;
}

// Gives the trace tests a directory of their own, dir, so they can look for leftover files as well
// as read the trace.
class WatchTraceTest : public TempDirTest {};

// Plays a scene and a plain runEpisode of the same network and start, then compares fitness,
// outcome and trace for exact equality. Any extra step, changed step length or different order of
// work in the scene shows up as a difference.
TEST_F(WatchTraceTest, StepsOfTheSceneWriteTheTraceTheToolWritesByteForByte) {
    // Played to the end, and ended early by a fall.
    for (ControlMode control : {ControlMode::Target, ControlMode::Torque}) {
        SCOPED_TRACE(kControlNames.name(control));
        const WatchSettings watch = someEpisode(4, control);
        const std::string path = dir + "/watch-" + kControlNames.name(control) + ".csv";
        {
            // The scene owns the recorder, and the enclosing block ends both before the file is
            // read. The nullopt means no clock, so stepByClock takes one step a call.
            WatchScene scene(watch, std::nullopt,
                             std::make_unique<TraceRecorder>(
                                 path, watch.key.start, episodeBody(watch.networks[0].episode)));
            int cycles = 0;
            // Four seconds are 240 steps, so the limit of 1000 is out of reach for a sound scene;
            // one that never finishes fails at the assertion below instead of hanging the test.
            while (!scene.finished() && cycles < 1000) {
                scene.stepByClock();
                ++cycles;
            }
            ASSERT_TRUE(scene.finished());
            EXPECT_EQ(scene.current().stepsTaken(), cycles);  // one step a cycle without a clock
            // A second, independent play of the episode supplies the expected score, so no fitness
            // value has to be written into the test.
            const EpisodeResult scored =
                runEpisode(watch.networks[0].episode, watch.networks[0].weights, watch.key);
            EXPECT_EQ(scene.current().result().fitness, scored.fitness);
            EXPECT_EQ(scene.current().fitnessSoFar(), scored.fitness);
            EXPECT_EQ(scene.current().currentOutcome(), scored.outcome);
        }
        EXPECT_EQ(readFile(path), evalTrace(watch));
    }
}

// Half a second is played, then r, then the full two seconds. The file must equal the trace of a
// single play, so the 30 rows from before the restart may not appear in it.
TEST_F(WatchTraceTest, ARestartBeginsTheTraceAfresh) {
    const WatchSettings watch = someEpisode(2);
    const std::string path = dir + "/watch.csv";
    {
        WatchScene scene(watch, std::nullopt,
                         std::make_unique<TraceRecorder>(path, watch.key.start,
                                                         episodeBody(watch.networks[0].episode)));
        for (int i = 0; i < 30; ++i) scene.stepFixed(kStepSeconds);
        EXPECT_EQ(scene.key('r'), KeyResult::Handled);
        EXPECT_EQ(scene.current().stepsTaken(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));  // not before an end
        while (!scene.finished()) scene.stepFixed(kStepSeconds);
    }
    EXPECT_EQ(readFile(path), evalTrace(watch));
}

// Ten of the 120 steps are played, and then the scene goes out of scope with its recorder. A trace
// that never reached its end must not replace what was at the path.
TEST_F(WatchTraceTest, AWindowClosedBeforeTheEndLeavesAnExistingFileAlone) {
    const WatchSettings watch = someEpisode(2);
    const std::string path = dir + "/watch.csv";
    std::ofstream(path) << "kept\n";
    {
        WatchScene scene(watch, std::nullopt,
                         std::make_unique<TraceRecorder>(path, watch.key.start,
                                                         episodeBody(watch.networks[0].episode)));
        for (int i = 0; i < 10; ++i) scene.stepFixed(kStepSeconds);
    }
    EXPECT_EQ(readFile(path), "kept\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);  // no temporary left behind
}

// The constructor itself has to throw, so that a path in a missing directory is reported before an
// episode is played for it.
TEST_F(WatchTraceTest, AnUnwritablePathIsRefusedAtOnce) {
    EXPECT_THROW(TraceRecorder(dir + "/missing/watch.csv", 0, builtInBody("sound")), FileError);
}

// A counter the test moves by hand, in milliseconds.
struct ManualClock {
    // Starts at 0 and moves when a test adds to it; time that passes while the test runs has no
    // effect on the pacing.
    std::int64_t now = 0;
    // The first function gives the ticks per second, 1000, which makes one unit of now a
    // millisecond. The second captures this, so the clock must outlive the scene that reads it;
    // the tests declare it first for that reason.
    HighResCounter counter() {
        return HighResCounter{[] { return std::optional<std::int64_t>(1000); },
                              [this] { return now; }};
    }
};

// Checks that time short of a whole step is carried to the next cycle and not dropped, and that
// stepByClock returns false for a cycle without a step.
TEST(WatchPacing, TheClockDecidesHowManyFixedStepsACycleTakes) {
    ManualClock clock;
    WatchScene scene(someEpisode(20), clock.counter());
    clock.now += 50;  // three steps of 16.7 ms, and 0.0 ms over
    EXPECT_TRUE(scene.stepByClock());
    EXPECT_EQ(scene.current().stepsTaken(), 3);
    clock.now += 10;  // not a whole step yet
    EXPECT_FALSE(scene.stepByClock());
    // 10 and 10 make 20 ms, which is one step of 16.7 ms with about 3.3 ms left over. Were the
    // first 10 ms forgotten, no step would be taken here.
    clock.now += 10;  // with the 10 before, one
    scene.stepByClock();
    // Three steps from the first cycle and one from this one.
    EXPECT_EQ(scene.current().stepsTaken(), 4);
    // However far the clock jumps, a step stays 1/60 s.
    EXPECT_EQ(scene.current().time(), 4 * kStepSeconds);
}

TEST(WatchPacing, APauseHoldsTheEpisodeAndIsNotMadeUpFor) {
    ManualClock clock;
    WatchScene scene(someEpisode(20), clock.counter());
    // 34 ms hold two steps of 16.7 ms, with less than a millisecond over.
    clock.now += 34;
    scene.stepByClock();
    const int before = scene.current().stepsTaken();
    EXPECT_EQ(scene.key('p'), KeyResult::Handled);
    EXPECT_TRUE(scene.paused());
    // Five seconds would be 300 steps. The cycle below sees this time pass while paused and must
    // take none of them, neither now nor after the pause.
    clock.now += 5000;
    EXPECT_FALSE(scene.stepByClock());
    EXPECT_EQ(scene.current().stepsTaken(), before);
    EXPECT_NE(scene.overlay().find("paused"), std::string::npos);
    scene.key('p');
    // 17 ms are one step, with or without the fraction left from before the pause. If the paused
    // time had been saved up, hundreds of steps would follow here.
    clock.now += 17;
    scene.stepByClock();
    EXPECT_EQ(scene.current().stepsTaken(), before + 1);
}

// A recording takes one frame per step, so the clock must not decide how many steps a cycle takes,
// and keys that would break the sequence are refused.
TEST(WatchPacing, RecordingTakesOneStepPerCycleAndIgnoresRestartAndPause) {
    ManualClock clock;
    WatchSettings watch = someEpisode(20);
    watch.recording = true;
    WatchScene scene(watch, clock.counter());
    // A full second would be 60 steps if the clock were followed; the recording scene takes one.
    clock.now += 1000;
    scene.stepByClock();
    EXPECT_EQ(scene.current().stepsTaken(), 1);
    EXPECT_EQ(scene.key('p'), KeyResult::Ignored);
    EXPECT_EQ(scene.key('r'), KeyResult::Ignored);
    EXPECT_EQ(scene.current().stepsTaken(), 1);
    // Quitting still works while recording, unlike restart and pause.
    EXPECT_EQ(scene.key('q'), KeyResult::Quit);
}

TEST(WatchKeys, OnlyTheWatchKeysAreCommands) {
    // Which way each steering key steers: steer_keys_test.cpp.
    const std::map<int, WatchCommand> commands = {
        {'r', WatchCommand::Restart},      {'p', WatchCommand::Pause},
        {'q', WatchCommand::Quit},         {'v', WatchCommand::NextView},
        {'+', WatchCommand::StrongerPush}, {'-', WatchCommand::WeakerPush},
        {'i', WatchCommand::Steer},        {'k', WatchCommand::Steer},
        {'j', WatchCommand::Steer},        {'l', WatchCommand::Steer},
        {' ', WatchCommand::Steer},
    };
    // Goes through each value an unsigned char can hold, so a key added by accident, such as a
    // capital letter, fails here. A new command needs an entry in the map above.
    for (int key = 0; key < 256; ++key) {
        SCOPED_TRACE(key);
        const auto found = commands.find(key);
        const WatchCommand expected = found == commands.end() ? WatchCommand::None : found->second;
        EXPECT_EQ(watchCommandForKey(static_cast<unsigned char>(key)), expected);
    }
}

// The view is not the scene's own state: the key's result carries the request out to whoever
// called key. The capital V is a different key and is ignored.
TEST(WatchKeys, VAsksTheWindowForItsNextView) {
    WatchScene scene(someEpisode(2), std::nullopt);
    EXPECT_EQ(scene.key('v'), KeyResult::NextView);
    EXPECT_EQ(scene.key('V'), KeyResult::Ignored);
}

// Checks the line before the first step, during the play and after a fall. Torque control is
// chosen because this network then falls, which brings out the text for an early end.
TEST(WatchOverlay, SaysTimeFitnessAndWhetherUpright) {
    WatchScene scene(someEpisode(20, ControlMode::Torque), std::nullopt);
    EXPECT_EQ(scene.overlay(), "start 2  t 0.00 s  fitness 0.000  upright  push 1.0");
    for (int i = 0; i < 6; ++i) scene.stepFixed(kStepSeconds);
    char expected[160];
    // Six steps of 1/60 s are 0.10 s. The fitness is read from the running episode and formatted
    // to three decimals, so the test fixes the layout of the line without fixing a score.
    std::snprintf(expected, sizeof expected, "start 2  t 0.10 s  fitness %.3f  upright  push 1.0",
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
    // A step asked for after the end must leave the time as it was; otherwise the pose and the
    // score on show would drift on after the episode was over.
    scene.stepFixed(kStepSeconds);
    EXPECT_EQ(scene.current().time(), time);
}

// After half a second of movement the focus must match the torso exactly in x and z, the two
// directions across the ground. The focus's height is not compared.
TEST(WatchCamera, FollowsTheTorso) {
    WatchScene scene(someEpisode(20), std::nullopt);
    for (int i = 0; i < 30; ++i) scene.stepFixed(kStepSeconds);
    const auto focus = scene.cameraFocus();
    // The focus is optional, so it is checked before it is dereferenced below.
    ASSERT_TRUE(focus.has_value());
    const dReal* torso = dBodyGetPosition(scene.current().figure().getBody());
    EXPECT_EQ((*focus)[0], torso[0]);
    EXPECT_EQ((*focus)[2], torso[2]);
}

// The shapes a figure draws alone.
std::vector<testing::RecordingRenderer::Call> figureCalls(const Episode& episode) {
    // Records the figure's own drawing as a reference for the end of a scene's drawing. It shows
    // the pose of the moment, so no step may come between this call and the scene's draw that it
    // is compared with.
    testing::RecordingRenderer alone;
    const_cast<Episode&>(episode).figure().draw(alone);
    return alone.calls;
}

// Compares exactly, floats included. That works because both recordings come from the same pose
// through the same drawing code.
bool sameShape(const testing::RecordingRenderer::Call& a,
               const testing::RecordingRenderer::Call& b) {
    return a.kind == b.kind && a.position == b.position && a.size == b.size && a.colour == b.colour;
}

// Draws one scene and sorts the recorded calls by shape: the plane near the start, the lines by
// their proportions, and the figure counted back from the end. A change in the drawing order or in
// the size of a line can therefore fail this test while the picture still looks right.
TEST(WatchDrawing, AnEndlessGroundWithWholeUnitLinesAroundTheFigureThenTheFigure) {
    WatchScene scene(someEpisode(20), std::nullopt);
    // Pushed along, so that the figure stands away from whole units.
    scene.arrow(ArrowKey::Up);
    // Up pushes along +z and Left along +x, so the focus moves in both directions that the lines
    // have to follow.
    scene.arrow(ArrowKey::Left);
    for (int i = 0; i < 40; ++i) scene.stepFixed(kStepSeconds);
    const auto focus = *scene.cameraFocus();
    testing::RecordingRenderer renderer;
    scene.draw(renderer);
    const auto& calls = renderer.calls;

    // The plane first: its top the episodes' ground, reaching far past the
    // view's 30 units in every direction, and no slab anywhere.
    ASSERT_GE(calls.size(), 2u);
    ASSERT_EQ(calls[1].kind, "box");
    const auto& plane = calls[1];
    // A box's position is its centre, so half the height is added to get the top. It must lie at
    // -2.5, the height the footprint tests also use as the ground.
    EXPECT_FLOAT_EQ(plane.position[1] + plane.size[1] / 2, -2.5f);
    EXPECT_GE(plane.size[0], 2 * 300.0);
    EXPECT_GE(plane.size[2], 2 * 300.0);
    // The plane moves with the figure and stays within half a unit of the focus in x and z, which
    // is why a finite box never shows its edge.
    EXPECT_LE(std::fabs(plane.position[0] - focus[0]), 0.5);
    EXPECT_LE(std::fabs(plane.position[2] - focus[2]), 0.5);

    // The lines: thin boxes just over the plane, each at a whole unit across
    // its length, together covering ten units around the focus both ways.
    std::set<int> acrossX, acrossZ;
    for (const auto& call : calls) {
        // Long and thin, above the plane: a line.
        const double longest = std::max(call.size[0], call.size[2]);
        // The longest side tells the lines from the rest: the plane is at least 600 long and so
        // over the upper limit, while shapes shorter than 20, such as a sole 1.5 long, fall under
        // the lower one.
        if (call.kind != "box" || call.size[1] > 0.05 || call.position[1] < -2.5f || longest < 20 ||
            longest > 100) {
            continue;
        }
        // A line that runs along x marks a value of z, and the other way round, so the coordinate
        // to check is the one across its length.
        const bool alongX = call.size[0] > call.size[2];
        const float across = alongX ? call.position[2] : call.position[0];
        EXPECT_EQ(across, std::round(across)) << "a line off the whole units";
        (alongX ? acrossZ : acrossX).insert(static_cast<int>(across));
    }
    // Asks for 21 lines each way, counted from the focus rounded to a whole unit. With the focus
    // at x = 0.4, those are the lines at -10 to 10.
    for (int i = -10; i <= 10; ++i) {
        EXPECT_TRUE(acrossX.count(static_cast<int>(std::round(focus[0])) + i)) << i;
        EXPECT_TRUE(acrossZ.count(static_cast<int>(std::round(focus[2])) + i)) << i;
    }
    // The lab's slab is one unit thick with its top at -2.5, so its centre is at -3.0. No call may
    // carry that height.
    for (const auto& call : calls) EXPECT_NE(call.position[1], -3.0f) << "the lab's slab drawn";

    // The figure last, exactly as it draws itself.
    const auto figure = figureCalls(scene.current());
    ASSERT_GE(calls.size(), figure.size());
    for (std::size_t i = 0; i < figure.size(); ++i) {
        // Counts from the end: with 50 calls of which the figure makes 12, the comparison starts
        // at call 38. Anything drawn after the figure would shift the match and fail.
        EXPECT_TRUE(sameShape(calls[calls.size() - figure.size() + i], figure[i])) << i;
    }
}

// The sound body under target control with every weight 0 holds its built
// pose and stands.
WatchSettings standingEpisode(double seconds) {
    // Starts from someEpisode, whose default is target control; with torque control zero weights
    // would not hold the pose. A figure that stands by itself makes the effect of a push easy to
    // tell from its own movement.
    WatchSettings watch = someEpisode(seconds);
    watch.networks[0].weights.assign(85, 0.0f);
    return watch;
}

// Both episodes must have the same body, as the loop counts the segments of the first and uses the
// same index in the second. Positions are compared exactly; rotations are not.
void expectSamePose(const Episode& a, const Episode& b) {
    const auto segmentsA = a.figure().segments();
    const auto segmentsB = b.figure().segments();
    for (std::size_t i = 0; i < segmentsA.size(); ++i) {
        const dReal* p = dBodyGetPosition(segmentsA[i]->getBody());
        const dReal* q = dBodyGetPosition(segmentsB[i]->getBody());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], q[k]) << "segment " << i << " axis " << k;
    }
}

// Plays three episodes of the same network and start: one in the scene pushed by key, one pushed
// by calling Episode::push, and one left alone. The first two must agree exactly, and the third
// shows which way the push moved the torso.
TEST(WatchPush, EachArrowPushesTheTorsoAsEpisodePushDoes) {
    // + sideways is towards the figure's left, +x; + forward is +z.
    const struct {
        ArrowKey key;
        double sideways, forward;
    } arrows[] = {
        {ArrowKey::Left, 1, 0},
        {ArrowKey::Right, -1, 0},
        {ArrowKey::Up, 0, 1},
        {ArrowKey::Down, 0, -1},
    };
    const WatchSettings watch = standingEpisode(3);
    for (const auto& a : arrows) {
        // Gives each arrow its own number in a failure message: 10 for Left, -10 for Right, 1 for
        // Up and -1 for Down.
        SCOPED_TRACE(a.sideways * 10 + a.forward);
        WatchScene scene(watch, std::nullopt);
        Episode byHand(watch.networks[0].episode, watch.networks[0].weights, watch.key);
        for (int i = 0; i < 30; ++i) {
            scene.stepFixed(kStepSeconds);
            byHand.step();
        }
        EXPECT_EQ(scene.arrow(a.key), KeyResult::Handled);
        // Comes after the same 30 steps as the scene's push, since a push one step earlier or
        // later would give another pose. The scene's push size is still its initial 1.0, which
        // matches the 1 and -1 in the table.
        byHand.push(a.sideways, a.forward);
        for (int i = 0; i < 30; ++i) {
            scene.stepFixed(kStepSeconds);
            byHand.step();
        }
        expectSamePose(scene.current(), byHand);
        EXPECT_TRUE(scene.current().perturbed());
        // Pushed, and it went the way pushed.
        Episode unpushed(watch.networks[0].episode, watch.networks[0].weights, watch.key);
        // 60 steps are the 30 before and the 30 after the push, so both torsos are compared at the
        // same time.
        for (int i = 0; i < 60; ++i) unpushed.step();
        const dReal* moved = dBodyGetPosition(scene.current().figure().getBody());
        const dReal* still = dBodyGetPosition(unpushed.figure().getBody());
        // Projects the difference between the torsos on the direction of the push. For Right,
        // sideways is -1, so a move towards -x counts as positive; a push the wrong way gives a
        // negative number.
        EXPECT_GT((moved[0] - still[0]) * a.sideways + (moved[2] - still[2]) * a.forward, 0.01);
    }
}

TEST(WatchPush, PlusAndMinusSizeThePushInHalfUnitsFromHalfToTen) {
    WatchScene scene(standingEpisode(3), std::nullopt);
    EXPECT_EQ(scene.pushSize(), 1.0);
    EXPECT_EQ(scene.key('+'), KeyResult::Handled);
    EXPECT_EQ(scene.pushSize(), 1.5);
    // Without the limit, 30 presses from 1.5 would give 16.5, and the 30 presses of - below would
    // take 10 down to -5.
    for (int i = 0; i < 30; ++i) scene.key('+');
    EXPECT_EQ(scene.pushSize(), 10.0);
    for (int i = 0; i < 30; ++i) scene.key('-');
    EXPECT_EQ(scene.pushSize(), 0.5);
    // Brings the size from 0.5 back to 1.0, the value that byHand.push uses below.
    scene.key('+');
    EXPECT_NE(scene.overlay().find("push 1.0"), std::string::npos) << scene.overlay();

    // The arrows push by the size shown.
    const WatchSettings watch = standingEpisode(3);
    Episode byHand(watch.networks[0].episode, watch.networks[0].weights, watch.key);
    byHand.push(0, 1.0);
    scene.arrow(ArrowKey::Up);
    for (int i = 0; i < 20; ++i) {
        scene.stepFixed(kStepSeconds);
        byHand.step();
    }
    expectSamePose(scene.current(), byHand);
}

// Follows the overlay through a push: no star before it, the star and "recovering" one step after
// it, and the verdict once the episode has ended.
TEST(WatchPush, TheLineMarksThePushedFitnessAndSaysWhetherTheFigureRecovered) {
    // A gentle push, which the standing figure takes; a hard one, which
    // throws it over.
    const struct {
        // One - gives a push of 0.5, the smallest. Eighteen + give 1.0 + 18 * 0.5 = 10, the
        // largest, so the two rows try both ends of the range.
        const char* keys;  // presses of + and -
        const char* soon;
        const char* later;
    } pushes[] = {
        {"-", "recovering", "recovered"},
        {"++++++++++++++++++", "recovering", "not recovered"},
    };
    for (const auto& p : pushes) {
        SCOPED_TRACE(p.keys);
        WatchScene scene(standingEpisode(6), std::nullopt);
        // 30 steps are half a second, which the line below must give as the time of the last push,
        // 0.50 s.
        for (int i = 0; i < 30; ++i) scene.stepFixed(kStepSeconds);
        EXPECT_EQ(scene.overlay().find('*'), std::string::npos);
        for (const char* k = p.keys; *k; ++k) scene.key(static_cast<unsigned char>(*k));
        scene.arrow(ArrowKey::Up);
        scene.stepFixed(kStepSeconds);
        const std::string soon = scene.overlay();
        EXPECT_NE(soon.find("fitness "), std::string::npos);
        EXPECT_NE(soon.find("* perturbed: 1 push, the last at 0.50 s; "), std::string::npos)
            << soon;
        EXPECT_NE(soon.find(p.soon), std::string::npos) << soon;
        while (!scene.finished()) scene.stepFixed(kStepSeconds);
        const std::string later = scene.overlay();
        // The "; " in front is needed because "not recovered" contains "recovered": without it the
        // gentle row would also accept the opposite verdict.
        EXPECT_NE(later.find(std::string("; ") + p.later), std::string::npos) << later;
        EXPECT_NE(later.find("*  "), std::string::npos) << "fitness not marked: " << later;
    }
}

// A push must not change a recording, nor mark an episode whose score is already settled as
// perturbed.
TEST(WatchPush, IgnoredWhileRecordingAndOnceEnded) {
    WatchSettings recorded = standingEpisode(1);
    recorded.recording = true;
    WatchScene scene(recorded, std::nullopt);
    EXPECT_EQ(scene.arrow(ArrowKey::Up), KeyResult::Ignored);
    EXPECT_FALSE(scene.current().perturbed());
    WatchScene ended(standingEpisode(0.5), std::nullopt);
    while (!ended.finished()) ended.stepFixed(kStepSeconds);
    ended.arrow(ArrowKey::Up);
    EXPECT_FALSE(ended.current().perturbed());
}

// Reads the pushed trace beside the scored one line by line, and then checks that a restart after
// a push gives back the scored trace in full.
TEST_F(WatchTraceTest, APushIsMarkedWhereItTakesHoldAndRestartReplaysTheScoredEpisode) {
    const WatchSettings watch = standingEpisode(2);
    const std::string pushedPath = dir + "/pushed.csv";
    {
        WatchScene scene(watch, std::nullopt,
                         std::make_unique<TraceRecorder>(pushedPath, watch.key.start,
                                                         episodeBody(watch.networks[0].episode)));
        // 45 steps are 0.75 s, the time that the comment in the trace must name.
        for (int i = 0; i < 45; ++i) scene.stepFixed(kStepSeconds);
        scene.arrow(ArrowKey::Left);
        while (!scene.finished()) scene.stepFixed(kStepSeconds);
    }
    // Rows up to the push are the scored episode's; then the comment; then
    // every row differs.
    std::istringstream scored(evalTrace(watch)), pushed(readFile(pushedPath));
    std::string a, b;
    for (int row = 0; row <= 45; ++row) {  // the header, then 45 steps
        std::getline(scored, a);
        std::getline(pushed, b);
        EXPECT_EQ(a, b) << "row " << row;
    }
    // Reads from the pushed trace alone, since the scored one has no such line. This puts both
    // streams back on the same step for the loop below.
    std::getline(pushed, b);
    EXPECT_EQ(b.rfind("# perturbed: pushed at 0.75", 0), 0u) << b;
    EXPECT_NE(b.find("sideways 1 and forward 0"), std::string::npos) << b;
    int rows = 0;
    while (std::getline(scored, a) && std::getline(pushed, b)) {
        EXPECT_NE(a, b) << "row " << 46 + rows;
        ++rows;
    }
    // Two seconds are 120 rows, of which 45 came before the push, which leaves 75 that differ.
    // Fewer would mean that one of the traces stopped early.
    EXPECT_EQ(rows, 120 - 45);

    // Pushed, then r: the play that reaches the end is the scored one.
    const std::string replayedPath = dir + "/replayed.csv";
    {
        WatchScene scene(watch, std::nullopt,
                         std::make_unique<TraceRecorder>(replayedPath, watch.key.start,
                                                         episodeBody(watch.networks[0].episode)));
        for (int i = 0; i < 45; ++i) scene.stepFixed(kStepSeconds);
        scene.arrow(ArrowKey::Left);
        // Plays on for a few steps so that rows which differ from the scored ones exist before r
        // discards them.
        for (int i = 0; i < 10; ++i) scene.stepFixed(kStepSeconds);
        scene.key('r');
        EXPECT_FALSE(scene.current().perturbed());
        EXPECT_EQ(scene.overlay().find('*'), std::string::npos);
        while (!scene.finished()) scene.stepFixed(kStepSeconds);
    }
    EXPECT_EQ(readFile(replayedPath), evalTrace(watch));
}

// Two networks: the moving one and the standing one, each on the same start.
WatchSettings comparedPair(double seconds) {
    // Lane 0 is the moving network, lane 1 the standing one; the tests below rely on that order.
    // Both take the one key in the settings, which is what puts them on the same start.
    WatchSettings watch = someEpisode(seconds);
    WatchedNetwork still = someNetwork(seconds);
    still.name = "still.net";
    still.weights.assign(85, 0.0f);
    watch.networks.push_back(still);
    return watch;
}

// Putting two networks in one scene must not change either of them: each lane's fitness has to
// equal that of the same network run by itself.
TEST(WatchCompare, EachLanePlaysItsOwnScoredEpisodeOnTheSameStart) {
    const WatchSettings watch = comparedPair(3);
    WatchScene scene(watch, std::nullopt);
    ASSERT_EQ(scene.lanes(), 2);
    while (!scene.finished()) scene.stepFixed(kStepSeconds);
    for (int lane = 0; lane < 2; ++lane) {
        SCOPED_TRACE(lane);
        const WatchedNetwork& network = watch.networks[lane];
        const EpisodeResult scored = runEpisode(network.episode, network.weights, watch.key);
        EXPECT_EQ(scene.current(lane).result().fitness, scored.fitness);
        // The lanes may end at different times, so each is held to its own scored length. Rounding
        // is needed because seconds * 60 may come out just under the whole number of steps.
        EXPECT_EQ(scene.current(lane).stepsTaken(), std::lround(scored.seconds * 60));
    }
}

// Goes through pause, push and restart with two lanes, and checks that neither lane is left out.
TEST(WatchCompare, KeysActOnEveryLane) {
    ManualClock clock;
    WatchScene scene(comparedPair(3), clock.counter());
    clock.now += 100;
    scene.stepByClock();
    scene.key('p');
    clock.now += 1000;
    EXPECT_FALSE(scene.stepByClock());
    EXPECT_EQ(scene.current(0).stepsTaken(), scene.current(1).stepsTaken());
    // Pressed while the scene is paused: a push is accepted then too, and marks both lanes as
    // perturbed at once.
    scene.arrow(ArrowKey::Down);
    EXPECT_TRUE(scene.current(0).perturbed());
    EXPECT_TRUE(scene.current(1).perturbed());
    scene.key('r');
    for (int lane = 0; lane < 2; ++lane) {
        EXPECT_EQ(scene.current(lane).stepsTaken(), 0) << lane;
        EXPECT_FALSE(scene.current(lane).perturbed()) << lane;
    }
    // The pause set above is lifted by r, so a restarted play does not wait for another p.
    EXPECT_FALSE(scene.paused());
}

// Lanes are moved apart only in the drawing and for the camera; the bodies' own positions, read
// below from the physics, carry no offset.
TEST(WatchCompare, LanesStandSideBySideInTheirOwnColoursEachWithItsLine) {
    WatchScene scene(comparedPair(3), std::nullopt);
    for (int i = 0; i < 10; ++i) scene.stepFixed(kStepSeconds);
    EXPECT_EQ(scene.laneOffset(1) - scene.laneOffset(0), WatchScene::kLaneSpacing);
    // The offsets are half the spacing to either side of 0, so the lanes lie evenly about the
    // middle.
    EXPECT_EQ(scene.laneOffset(0) + scene.laneOffset(1), 0.0f);
    testing::RecordingRenderer renderer;
    scene.draw(renderer);
    // Lane 1's figure, last: its own shapes moved along x, red turned blue.
    const auto alone = figureCalls(scene.current(1));
    const auto& calls = renderer.calls;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        const auto& drawn = calls[calls.size() - alone.size() + i];
        auto expected = alone[i];
        if (expected.kind == "material") {
            // Swaps the first and the third colour component and keeps the second and the fourth,
            // which turns a red into the matching blue and leaves the opacity alone.
            expected.colour = {alone[i].colour[2], alone[i].colour[1], alone[i].colour[0],
                               alone[i].colour[3]};
        } else {
            // Shapes move by the lane's offset in x; a material call has no place in the scene, so
            // it gets the colour swap instead.
            expected.position[0] += scene.laneOffset(1);
        }
        EXPECT_TRUE(sameShape(drawn, expected)) << i;
    }
    // The camera between the lanes, at the torsos' mean along z.
    const dReal* a = dBodyGetPosition(scene.current(0).figure().getBody());
    const dReal* b = dBodyGetPosition(scene.current(1).figure().getBody());
    const auto focus = *scene.cameraFocus();
    // Each torso counts at the place where it is drawn, its own x plus its lane's offset. Along z
    // there is no offset to add.
    EXPECT_DOUBLE_EQ(focus[0], (a[0] + scene.laneOffset(0) + b[0] + scene.laneOffset(1)) / 2);
    EXPECT_DOUBLE_EQ(focus[2], (a[2] + b[2]) / 2);

    const std::string text = scene.overlay();
    // Two line breaks are three lines: one for what the lanes share and one for each lane, with no
    // break after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // Ten steps of 1/60 s are 0.1667 s, shown as 0.17.
    EXPECT_EQ(text.rfind("start 2  t 0.17 s  push 1.0\n", 0), 0u) << text;
    // The colour names are padded to seven characters, "red" with four spaces and "blue" with
    // three, so that the networks' names line up.
    EXPECT_NE(text.find("\nred    some.net  fitness "), std::string::npos) << text;
    EXPECT_NE(text.find("\nblue   still.net  fitness "), std::string::npos) << text;
}

// One lane falls early and the other stands to the end. The scene must go on until the later one
// is done, while the fallen lane takes no more steps.
TEST(WatchCompare, FinishedOnlyOnceEveryLaneHasEnded) {
    WatchSettings watch = comparedPair(2);
    watch.networks[0].episode.control = ControlMode::Torque;  // falls within a third of a second
    WatchScene scene(watch, std::nullopt);
    int cycles = 0;
    while (!scene.finished() && cycles < 1000) {
        scene.stepFixed(kStepSeconds);
        ++cycles;
    }
    // A third of a second is 20 steps; the limit of 30 leaves some room and is still far below the
    // 120 of the full play.
    EXPECT_LT(scene.current(0).stepsTaken(), 30);
    EXPECT_EQ(scene.current(1).stepsTaken(), 120);
    EXPECT_EQ(cycles, 120);  // a recording's frames: the longest lane's steps
}

// No network and five networks are refused by the constructor with invalid_argument; four, the
// largest number allowed, are accepted.
TEST(WatchCompare, OneToFourNetworks) {
    WatchSettings none = someEpisode(1);
    none.networks.clear();
    EXPECT_THROW(WatchScene(none, std::nullopt), std::invalid_argument);
    WatchSettings five = someEpisode(1);
    five.networks.assign(5, someNetwork(1));
    EXPECT_THROW(WatchScene(five, std::nullopt), std::invalid_argument);
    WatchSettings four = someEpisode(1);
    four.networks.assign(4, someNetwork(1));
    EXPECT_EQ(WatchScene(four, std::nullopt).lanes(), 4);
}

// The walker stands on box feet: (-0.35, 0.35) and (0.35, 0.35) from its
// torso across the ground, each sole 0.7 wide and 1.5 long, touching the
// ground when the torso is 6.02 over it.
class FootprintsTest : public ::testing::Test {
  protected:
    // The ground is at -2.5 and the torso stands 6.02 above it, so this is 3.52.
    static constexpr double kStanding = -2.5 + 6.02;

    // The tests of this fixture never step the world: the figure stays exactly where placeAt puts
    // it, and the times given to update are plain numbers chosen by the test.
    FootprintsTest()
        : world(labProgram().world),
          figure(world, builtInBody("walker"), Placement{{0, kStanding, 0}, {0, 0, 0}}, nullptr) {}

    void placeAt(double x, double y, double z) { figure.setPosition(Vec3d{x, y, z}); }

    // Must stay declared before the figure: members are built in this order and destroyed in
    // reverse, and the figure is built in this world.
    SimWorld world;
    Humanoid figure;
    Footprints prints;
};

// The first update finds both soles on the ground and leaves one print for each. A second update
// at the same place must add nothing, or a standing figure would pile up prints.
TEST_F(FootprintsTest, AFootComingDownLeavesItsSoleAndAStandingFootNoMore) {
    prints.update(figure, 0.1);
    ASSERT_EQ(prints.prints().size(), 2u);
    const double expectedX[] = {-0.35, 0.35};
    for (int i = 0; i < 2; ++i) {
        const auto& print = prints.prints()[i];
        EXPECT_NEAR(print.x, expectedX[i], 1e-5);
        EXPECT_NEAR(print.z, 0.35, 1e-5);
        EXPECT_FLOAT_EQ(print.width, 0.7f);
        EXPECT_FLOAT_EQ(print.length, 1.5f);
        EXPECT_NEAR(print.rotation[0], 1, 1e-9);  // facing +z
        EXPECT_NEAR(print.rotation[2], 0, 1e-9);
    }
    prints.update(figure, 0.2);
    EXPECT_EQ(prints.prints().size(), 2u);
}

// Tells the two reasons for a new print apart: coming down after being lifted, however short the
// distance, and sliding far enough without being lifted.
TEST_F(FootprintsTest, LiftedFeetLeaveNothingAndPrintAgainWhereTheyComeDown) {
    prints.update(figure, 0.1);
    placeAt(0, kStanding + 1, 0);
    prints.update(figure, 0.2);
    EXPECT_EQ(prints.prints().size(), 2u);
    placeAt(0, kStanding, 0.1);  // down again, only 0.1 on: a new step all the same
    prints.update(figure, 0.3);
    ASSERT_EQ(prints.prints().size(), 4u);
    // The feet are 0.35 ahead of the torso, which now stands at 0.1, hence 0.45.
    EXPECT_NEAR(prints.prints()[3].z, 0.45, 1e-5);
    // Sliding on the ground: a new print each time a foot has moved 0.3.
    placeAt(0, kStanding, 0.3);
    // The torso went from 0.1 to 0.3, so the feet have moved 0.2 since their last print, less than
    // the 0.3 that a new one takes.
    prints.update(figure, 0.4);
    EXPECT_EQ(prints.prints().size(), 4u);
    // This is 0.15 on from the last update but 0.35 on from the last print. The new prints show
    // that the distance is counted from the print, so a slow slide leaves them too.
    placeAt(0, kStanding, 0.45);
    prints.update(figure, 0.5);
    EXPECT_EQ(prints.prints().size(), 6u);
}

// First lifts the feet away and lets their prints run out, then stands still for ten seconds and
// checks that fresh prints keep replacing the old ones.
TEST_F(FootprintsTest, PrintsLastThreeSecondsAndAStandingFootRenewsItsOwn) {
    prints.update(figure, 0.1);
    placeAt(5, kStanding + 1, 0);
    // Runs to about 3.0, when the prints made at 0.1 are 2.9 s old and must still be there. The
    // bound of 3.05 keeps rounding in the repeated 0.1 from adding or losing a turn. At 3.2 they
    // are 3.1 s old and must be gone.
    for (double t = 0.2; t < 3.05; t += 0.1) prints.update(figure, t);
    EXPECT_EQ(prints.prints().size(), 2u);
    prints.update(figure, 3.2);
    EXPECT_TRUE(prints.prints().empty());

    placeAt(0, kStanding, 0);
    // 101 updates from 4 to 14 s with the feet in place. With a life of three seconds the newest
    // print must date from 12.5 or later, and none may be from 11 or before.
    for (int i = 0; i <= 100; ++i) prints.update(figure, 4 + i * 0.1);
    ASSERT_FALSE(prints.prints().empty());
    EXPECT_GE(prints.prints().back().time, 14 - Footprints::kLastingSeconds / 2);
    for (const auto& print : prints.prints())
        EXPECT_GT(print.time, 14 - Footprints::kLastingSeconds);
}

// Makes two pairs of prints, at 0.1 s and at 2.0 s, and reads the order, height and shade from the
// recorded calls.
TEST_F(FootprintsTest, DrawnFlatOnTheGroundNewestFirstFadingWithAge) {
    prints.update(figure, 0.1);
    placeAt(0, kStanding + 1, 0);
    // This update with the feet in the air is what makes the next one a landing.
    prints.update(figure, 1.0);
    placeAt(0, kStanding, 1.0);
    prints.update(figure, 2.0);
    testing::RecordingRenderer renderer;
    prints.draw(renderer);
    ASSERT_EQ(renderer.calls.size(), 8u);  // a material and a box per print
    // Calls come in pairs, material then box, so the odd indices are boxes: 1 belongs to the
    // newest print and 7 to the oldest. Their materials are 0 and 6.
    const auto& newest = renderer.calls[1];
    const auto& oldest = renderer.calls[7];
    // The second pair was made with the torso at z = 1.0, so its feet are at 1.35; the first
    // pair's are at 0.35.
    EXPECT_NEAR(newest.position[2], 1.35, 1e-5);
    EXPECT_NEAR(oldest.position[2], 0.35, 1e-5);
    for (const auto& call : renderer.calls) {
        if (call.kind != "box") continue;
        // The box's centre less half its height is its underside, which must lie at the ground's
        // height.
        EXPECT_NEAR(call.position[1] - call.size[1] / 2, -2.5, 1e-6);  // on the ground
        EXPECT_LT(call.size[1], 0.05);
    }
    // A fresh print is darker than one about to go.
    EXPECT_LT(renderer.calls[0].colour[0], renderer.calls[6].colour[0]);
}

TEST(WatchFootprints, TheSceneLeavesPrintsOfItsFiguresFeetAndRestartClearsThem) {
    WatchScene scene(standingEpisode(3), std::nullopt);
    for (int i = 0; i < 30; ++i) scene.stepFixed(kStepSeconds);
    ASSERT_FALSE(scene.footprints().prints().empty());
    // The sound body's feet are its shins.
    const BodyDefinition& body = scene.current().figure().definition();
    for (const auto& print : scene.footprints().prints()) {
        bool underAFoot = false;
        for (int foot : body.feet) {
            const dReal* p = dBodyGetPosition(scene.current().figure().box(foot).getBody());
            // Measures across the ground alone, leaving out the height. One foot near enough is
            // sufficient, so the results are joined over the feet before the check.
            underAFoot |= std::hypot(p[0] - print.x, p[2] - print.z) < 0.2;
        }
        EXPECT_TRUE(underAFoot) << print.x << ", " << print.z;
    }
    scene.key('r');
    EXPECT_TRUE(scene.footprints().prints().empty());
}

// The steering walker, silent (it stands whatever it is asked), under its
// recipe's commands.
WatchSettings steeredEpisode(double seconds) {
    WatchSettings watch;
    WatchedNetwork network;
    network.name = "steer.net";
    network.episode.body = chooseBody("walker-steer");
    network.episode.seconds = seconds;
    network.episode.commands = CommandRanges{.speedMost = 4, .turnMost = 0.6};
    // Must come after the body and the commands are set, because the number of weights is worked
    // out from the episode as it then stands.
    network.weights.assign(episodeNetwork(network.episode).shape.weightCount(), 0.0f);
    watch.networks = {network};
    watch.key = StartKey{5, kHeldOutGeneration, 2};
    return watch;
}

// Presses the steering keys one per step and checks the command the figure holds after each, and
// the step under which the schedule files it.
TEST(WatchSteer, KeysAskForWholeStepsOfSpeedAndTurnFromWhatWasAsked) {
    WatchScene scene(steeredEpisode(3), std::nullopt);
    for (int i = 0; i < 10; ++i) scene.stepFixed(kStepSeconds);
    // Each row continues from the one before. The space in front clears the drawn command, so the
    // sums start from 0; the second k of the lower row takes the speed from 0 to -0.5, which is
    // walking backwards.
    const struct {
        unsigned char key;
        double speed, turn;
    } presses[] = {
        {' ', 0, 0},     {'i', 0.5, 0},   {'i', 1, 0},   {'k', 0.5, 0},    {'j', 0.5, 0.1},
        {'j', 0.5, 0.2}, {'l', 0.5, 0.1}, {'k', 0, 0.1}, {'k', -0.5, 0.1}, {' ', 0, 0},
    };
    // Ten steps have been taken, so the first press is filed under step 10. The counter then goes
    // up by one with each press, as one step follows each.
    int step = 10;
    for (const auto& p : presses) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ(scene.key(p.key), KeyResult::Handled);
        const Command& asked = scene.current().figure().command();
        EXPECT_DOUBLE_EQ(asked.speed, p.speed);
        EXPECT_NEAR(asked.turnRate, p.turn, 1e-12);
        // From the step the press came before.
        EXPECT_EQ(scene.current().commands().back().step, step++);
        scene.stepFixed(kStepSeconds);
    }
    // Pressed between the same two steps, the last one stands.
    scene.key('i');
    // Now i and j fall on the same step. The last entry is at this step and the one before it at
    // the previous step, so the second press replaced the first and did not add an entry of its
    // own.
    scene.key('j');
    EXPECT_EQ(scene.current().commands().back().step, step);
    EXPECT_EQ(scene.current().commands()[scene.current().commands().size() - 2].step, step - 1);
    // From a drawn command the first press lands on whole steps.
    WatchScene drawn(steeredEpisode(3), std::nullopt);
    drawn.key('i');
    const Command& asked = drawn.current().figure().command();
    // Halves are exact in binary, so the remainder can be compared with 0 directly. Tenths are
    // not, which is why the turn below is compared with a tolerance.
    EXPECT_EQ(std::fmod(asked.speed, 0.5), 0.0);
    const double tenths = asked.turnRate * 10;
    EXPECT_NEAR(tenths, std::round(tenths), 1e-9);
    // A figure that senses no commands is asked nothing.
    WatchScene plain(someEpisode(2), std::nullopt);
    for (unsigned char key : {'i', 'k', 'j', 'l', ' '})
        EXPECT_EQ(plain.key(key), KeyResult::Ignored);
}

// Checks what the overlay adds for a figure that senses commands, and that the star for an
// unscored play appears with the first steering key, not with the drawn commands.
TEST(WatchSteer, TheLineSaysWhatIsAskedBesideWhatTheFigureDoes) {
    WatchScene scene(steeredEpisode(3), std::nullopt);
    scene.stepFixed(kStepSeconds);
    EXPECT_EQ(scene.overlay().find('*'), std::string::npos) << scene.overlay();
    // Clears the drawn command first, so that i and j give 0.5 and +0.1 whatever was drawn.
    scene.key(' ');
    scene.key('i');
    scene.key('j');
    const std::string line = scene.overlay();
    EXPECT_NE(line.find("\nasked speed 0.5 turn +0.1  doing speed "), std::string::npos) << line;
    // Steered, its fitness is not the one scored, nor once r replays the keys.
    EXPECT_NE(line.find("*  upright"), std::string::npos) << line;
    scene.key('r');
    EXPECT_NE(scene.overlay().find("*  upright"), std::string::npos) << scene.overlay();
    EXPECT_EQ(WatchScene(someEpisode(2), std::nullopt).overlay().find("asked"), std::string::npos);
}

// Unlike a push, which r forgets, steering is kept: the restarted play has the schedule with the
// pressed key in it and starts again at step 0.
TEST(WatchSteer, RestartWalksTheCommandsWalkedUnderAgainKeysAndAll) {
    WatchScene scene(steeredEpisode(3), std::nullopt);
    // Taken as a copy, since the schedule in the scene changes when the key is pressed.
    const CommandSchedule drawn = scene.current().commands();
    for (int i = 0; i < 20; ++i) scene.stepFixed(kStepSeconds);
    scene.key('i');
    const CommandSchedule steered = scene.current().commands();
    // Without this the comparison after the restart would also pass if the key had changed
    // nothing.
    ASSERT_NE(steered, drawn);
    scene.key('r');
    EXPECT_EQ(scene.current().commands(), steered);
    EXPECT_EQ(scene.current().stepsTaken(), 0);
}

// The trail marks the torso's path every quarter unit for the whole play.
TEST(WatchSteer, TheTrailMarksThePathWalkedAndRestartClearsIt) {
    // The scene shows that the first step leaves one dot and that r clears them; the spacing is
    // checked on a separate trail with a figure moved by hand, where the path is known exactly.
    WatchScene scene(steeredEpisode(3), std::nullopt);
    scene.stepFixed(kStepSeconds);
    ASSERT_EQ(scene.trail().dots().size(), 1u);
    Trail trail;
    SimWorld world(labProgram().world);
    Humanoid figure(world, builtInBody("walker"), Placement{{0, 0, 0}, {0, 0, 0}}, nullptr);
    for (int i = 0; i <= 20; ++i) {
        // Moves of 0.1: at 0.2 the figure is still within a quarter unit of the dot at 0, and at
        // 0.3 it is past it. The dots fall at 0, 0.3, 0.6 and so on to 1.8, seven in all; the end
        // at 2.0 is just 0.2 further and leaves none.
        figure.setPosition(Vec3d{0, 0, 0.1 * i});
        trail.update(figure);
    }
    // 0 to 2 units along z: a dot at 0, then at each 0.3 (the first step
    // past a quarter unit from the last).
    ASSERT_EQ(trail.dots().size(), 7u);
    EXPECT_NEAR(trail.dots()[1].z, 0.3, 1e-6);
    EXPECT_NEAR(trail.dots().back().z, 1.8, 1e-6);
    scene.key('r');
    EXPECT_TRUE(scene.trail().dots().empty());
    EXPECT_TRUE(WatchScene(someEpisode(1), std::nullopt).trail().dots().empty());
}

}  // namespace
}  // namespace gaitlab
