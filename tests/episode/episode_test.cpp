// Headless episodes: a body that can stand, the same job giving the same
// result, and the upright and fitness rules on scripted figures.
#include "episode/episode.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/walker_champion.h"
#include "humanoid/body_library.h"
#include "support/exact_block_body.h"
#include "physics/engine_errors.h"

namespace gaitlab {
namespace {

constexpr int kStarts = 20;

// Every joint locked and no network, on the held-out starts.
std::vector<EpisodeResult> rigidStand(const char* body) {
    EpisodeSettings settings;
    settings.body = chooseBody(body);
    settings.fitness = FitnessKind::Stand;
    settings.rigid = true;
    const std::vector<float> unused(episodeNetwork(settings).shape.weightCount(), 0.0f);
    std::vector<EpisodeResult> results;
    for (int k = 0; k < kStarts; ++k) {
        results.push_back(runEpisode(settings, unused, StartKey{1, kHeldOutGeneration, k}));
    }
    return results;
}

// The bodies made to stand: locked at their built pose, they stay up for the
// whole episode on every perturbed start, so that what falls in a run is
// the network's doing.
TEST(RigidStand, BodiesMadeToStandStandTwentySecondsOnEveryPerturbedStart) {
    for (const char* body : {"sound", "walker", "stocky", "hound"}) {
        SCOPED_TRACE(body);
        const std::vector<EpisodeResult> results = rigidStand(body);
        for (int k = 0; k < kStarts; ++k) {
            EXPECT_EQ(results[k].outcome, Outcome::Upright) << "start " << k;
            EXPECT_DOUBLE_EQ(results[k].fitness, 20.0) << "start " << k;
        }
    }
}

// The evolved walker walks unheld on starts it never saw: it needs its
// mirror (the network drives each side in turn), its senses and its physics
// exactly as it was evolved with, so this fails if any of them changes.
TEST(EvolvedWalker, WalksUnheldOnHeldOutStarts) {
    EpisodeSettings settings;
    settings.fitness = FitnessKind::Progress;
    int upright = 0;
    double travelled = 0;
    for (int k = 0; k < 8; ++k) {
        const EpisodeResult r =
            runEpisode(settings, kWalkerChampion, StartKey{99, kHeldOutGeneration, k});
        travelled += r.displacement / 8;
        if (r.outcome != Outcome::Upright) continue;
        ++upright;
        EXPECT_GT(r.footLifts, 25) << "start " << k;  // strides, not a shuffle
    }
    // Measured: upright on 8 of 8 (40 foot lifts each), 73.3 units on average.
    EXPECT_GE(upright, 7);
    EXPECT_GT(travelled, 64);
}

// The lab's figure cannot stand even rigid. In the lab's world its thighs,
// which overlap by design, collide and push the legs apart against a solver
// of 5 sweeps and sticky contacts: its soles slide from the first second
// (the skating rule ends 17 of these starts at 1.02 s, none after 1.7 s),
// and left to go on it topples. Its unit masses are not the cause: in the
// sound body's world it stands. See docs/journal/2026-12-17-lab-figure-cannot-stand.md.
TEST(RigidStand, LabBodySlidesOrFallsWithinThreeSecondsOnEveryStart) {
    const std::vector<EpisodeResult> results = rigidStand("lab");
    for (int k = 0; k < kStarts; ++k) {
        const Outcome outcome = results[k].outcome;
        EXPECT_TRUE(outcome == Outcome::Skated || outcome == Outcome::Fell)
            << "start " << k << ": " << kOutcomeNames.name(outcome);
        EXPECT_LT(results[k].seconds, 3.0) << "start " << k;
    }
}

// Weights in [-1, 1] that make every output move, as many as the settings'
// network has.
std::vector<float> someWeights(const EpisodeSettings& settings) {
    std::vector<float> weights(episodeNetwork(settings).shape.weightCount());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] = static_cast<float>(std::sin(1.7 * static_cast<double>(i) + 0.3));
    }
    return weights;
}

std::vector<float> silentWeights(const EpisodeSettings& settings) {
    return std::vector<float>(episodeNetwork(settings).shape.weightCount(), 0.0f);
}

// The evolution tool's bodies that stand on their feet.
constexpr const char* kStandingBodies[] = {"sound", "walker", "stocky", "hound"};

TEST(Episode, TheSameJobGivesTheSameResultBitForBit) {
    for (const char* body : kStandingBodies) {
        for (ControlMode control : {ControlMode::Torque, ControlMode::Target}) {
            SCOPED_TRACE(std::string(body) + " " + kControlNames.name(control));
            EpisodeSettings settings;
            settings.body = chooseBody(body);
            settings.control = control;
            settings.seconds = 5;
            const std::vector<float> weights = someWeights(settings);
            const EpisodeResult a = runEpisode(settings, weights, StartKey{7, 3, 2});
            // Another world in between, as a worker would run other jobs.
            runEpisode(settings, weights, StartKey{7, 3, 4});
            const EpisodeResult b = runEpisode(settings, weights, StartKey{7, 3, 2});
            EXPECT_EQ(a.fitness, b.fitness);
            EXPECT_EQ(a.seconds, b.seconds);
            EXPECT_EQ(a.torqueCost, b.torqueCost);
            EXPECT_EQ(a.outcome, b.outcome);
            // Another start is another spot and another shake.
            const EpisodeResult c = runEpisode(settings, weights, StartKey{7, 3, 3});
            EXPECT_NE(a.fitness, c.fitness);
        }
    }
}

// A figure the engine cannot step is an invalid episode, never the end of
// the process: outputs that are not finite are refused before the step,
// and a step the engine gives up in (here a NaN spin, as an explosion
// leaves) ends the episode there. The next episode in the same process is
// the one a fresh process would run.
TEST(Episode, WhatTheEngineCannotStepIsAnInvalidEpisode) {
    EpisodeSettings settings;
    settings.body = chooseBody("sound");
    settings.control = ControlMode::Torque;
    settings.seconds = 2;
    const std::vector<float> weights = someWeights(settings);
    const StartKey key{5, 1, 0};
    const EpisodeResult before = runEpisode(settings, weights, key);

    std::vector<float> nan = weights;
    nan[3] = std::nanf("");
    const EpisodeResult refused = runEpisode(settings, nan, key);
    EXPECT_EQ(refused.outcome, Outcome::Invalid);
    EXPECT_EQ(refused.fitness, kInvalidFitness);
    EXPECT_EQ(refused.seconds, 0.0);

    {
        // Rigid, so that no network reads the NaN before the engine steps it.
        EpisodeSettings rigid = settings;
        rigid.rigid = true;
        Episode episode(rigid, weights, key);
        for (int i = 0; i < 10; ++i) episode.step();
        dBodySetAngularVel(episode.figure().getBody(), std::nan(""), 0, 0);
        episode.step();
        EXPECT_TRUE(episode.done());
        EXPECT_EQ(episode.result().outcome, Outcome::Invalid);
        EXPECT_EQ(episode.result().fitness, kInvalidFitness);
        EXPECT_NEAR(episode.result().seconds, 11 * kStepSeconds, 1e-12);
        EXPECT_TRUE(episode.world().broken());
    }
    const EpisodeResult after = runEpisode(settings, weights, key);
    EXPECT_EQ(after.fitness, before.fitness);
    EXPECT_EQ(after.seconds, before.seconds);
    EXPECT_EQ(after.torqueCost, before.torqueCost);
}

// A step the engine's solver gave up in is not the step the figure would
// have taken: the episode ends there, invalid, with what the engine said,
// and nothing reaches the terminal. The same body with a little constraint
// force mixing stands the whole episode, so it is the message that ends it.
TEST(Episode, AStepTheEngineSpeaksInEndsTheEpisodeAsInvalid) {
    nlohmann::json body = nlohmann::json::parse(testing::kExactBlockBody);
    EpisodeSettings settings;
    settings.body = BodyChoice{"exact-block", bodyFromText(body.dump(), "exact_block.json"), false};
    settings.seconds = 2;
    const std::vector<float> still(episodeNetwork(settings).shape.weightCount(), 0.0f);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const StartKey key{1, kHeldOutGeneration, k};
        ::testing::internal::CaptureStderr();
        Episode episode(settings, still, key);
        while (episode.world().engineMessageCount() == 0 && !episode.done()) episode.step();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(episode.done());
        EXPECT_LT(episode.stepsTaken(), episode.stepsInFull());
        const EpisodeResult r = episode.result();
        EXPECT_EQ(r.outcome, Outcome::Invalid);
        EXPECT_EQ(r.fitness, kInvalidFitness);
        EXPECT_EQ(r.seconds, episode.stepsTaken() * kStepSeconds);
        EXPECT_EQ(r.engineMessages, episode.world().engineMessageCount());
        EXPECT_EQ(r.firstEngineMessage.rfind("ODE message 3: LCP internal error, s <= 0", 0), 0u)
            << r.firstEngineMessage;
        const EpisodeResult scored = runEpisode(settings, still, key);
        EXPECT_EQ(scored.outcome, Outcome::Invalid);
        EXPECT_EQ(scored.seconds, r.seconds);
        EXPECT_EQ(scored.engineMessages, r.engineMessages);
    }

    body["world"]["cfm"] = 1e-5;
    EpisodeSettings mixed = settings;
    mixed.body = BodyChoice{"mixed-block", bodyFromText(body.dump(), "mixed_block.json"), false};
    const EpisodeResult stood = runEpisode(mixed, still, StartKey{1, kHeldOutGeneration, 0});
    EXPECT_EQ(stood.outcome, Outcome::Upright);
    EXPECT_EQ(stood.seconds, 2.0);
    EXPECT_EQ(stood.engineMessages, 0);
    EXPECT_EQ(stood.firstEngineMessage, "");
}

// A figure the engine refuses as it is built (here its masses scaled to
// nothing, which the engine's own mass check fails) is an invalid episode
// of no steps, never an exception out of the episode that would end a run's
// job; the next episode in the process is the one a fresh process would run.
TEST(Episode, AFigureTheEngineRefusesToBuildIsAnInvalidEpisode) {
    EpisodeSettings settings;
    settings.body = chooseBody("walker");
    settings.seconds = 2;
    const std::vector<float> weights = someWeights(settings);
    const StartKey key{5, 1, 0};
    const EpisodeResult before = runEpisode(settings, weights, key);

    EpisodeSettings weightless = settings;
    weightless.perturbation.mass = 0;
    EXPECT_THROW(Episode(weightless, weights, key), EngineError);
    const EpisodeResult refused = runEpisode(weightless, weights, key);
    EXPECT_EQ(refused.outcome, Outcome::Invalid);
    EXPECT_EQ(refused.fitness, kInvalidFitness);
    EXPECT_EQ(refused.seconds, 0.0);

    const EpisodeResult after = runEpisode(settings, weights, key);
    EXPECT_EQ(after.fitness, before.fitness);
    EXPECT_EQ(after.seconds, before.seconds);
    EXPECT_EQ(after.torqueCost, before.torqueCost);
}

TEST(Episode, FitnessCountsUprightSecondsAndCreditNoDive) {
    EpisodeSettings settings;
    settings.body = chooseBody("sound");
    settings.control = ControlMode::Torque;
    const std::vector<float> weights = someWeights(settings);
    settings.fitness = FitnessKind::Stand;
    const EpisodeResult stand = runEpisode(settings, weights, StartKey{1, 0, 0});
    settings.fitness = FitnessKind::Walk;
    const EpisodeResult walk = runEpisode(settings, weights, StartKey{1, 0, 0});
    // The same trajectory either way; only the score differs.
    EXPECT_EQ(stand.seconds, walk.seconds);
    ASSERT_NE(walk.outcome, Outcome::Upright) << "these weights were chosen to topple the figure";
    ASSERT_NE(walk.outcome, Outcome::Invalid);
    // Upright until the step before the one that left the band.
    EXPECT_NEAR(stand.fitness, stand.seconds - kStepSeconds, 1e-9);
    // A fall inside the first two seconds earns no displacement at all.
    if (walk.seconds <= 2.0) {
        EXPECT_EQ(walk.displacement, 0.0);
    }
    EXPECT_NEAR(walk.fitness,
                walk.displacement + 0.1 * stand.fitness - 20.0 - 0.005 * walk.torqueCost, 1e-9);
    settings.fitness = FitnessKind::Progress;
    const EpisodeResult progress = runEpisode(settings, weights, StartKey{1, 0, 0});
    EXPECT_EQ(progress.displacement, walk.displacement);
    EXPECT_NEAR(progress.fitness, 3 * walk.displacement + stand.fitness - 0.005 * walk.torqueCost,
                1e-9);
}

// The progress fitness pays its travel weight for each unit; the walk
// fitness never reads it.
TEST(Episode, TheTravelWeightPricesProgressAlone) {
    EpisodeSettings settings;
    settings.fitness = FitnessKind::Progress;
    settings.seconds = 4;
    const StartKey key{99, kHeldOutGeneration, 0};
    const EpisodeResult three = runEpisode(settings, kWalkerChampion, key);
    ASSERT_GT(three.displacement, 1);
    settings.travelWeight = 5;
    const EpisodeResult five = runEpisode(settings, kWalkerChampion, key);
    EXPECT_EQ(five.displacement, three.displacement);
    EXPECT_NEAR(five.fitness - three.fitness, 2 * three.displacement, 1e-9);
    settings.fitness = FitnessKind::Walk;
    const EpisodeResult walk = runEpisode(settings, kWalkerChampion, key);
    settings.travelWeight = kProgressTravelWeight;
    EXPECT_EQ(runEpisode(settings, kWalkerChampion, key).fitness, walk.fitness);
}

// The fall price is charged once to a progress episode that ends early, and
// to no other: not to one upright to the end, nor under the walk fitness.
TEST(Episode, TheFallPriceChargesAProgressFallOnce) {
    EpisodeSettings torque;
    torque.control = ControlMode::Torque;
    const std::vector<float> falls = someWeights(torque);
    const struct {
        const char* name;
        FitnessKind fitness;
        const std::vector<float>* weights;
        bool falls;
        double charged;
    } cases[] = {{"a progress fall", FitnessKind::Progress, &falls, true, 25},
                 {"a progress walker upright", FitnessKind::Progress, &kWalkerChampion, false, 0},
                 {"a walk fall", FitnessKind::Walk, &falls, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeSettings settings;
        settings.fitness = c.fitness;
        settings.seconds = 4;
        if (c.falls) settings.control = ControlMode::Torque;
        const StartKey key{99, kHeldOutGeneration, 0};
        const EpisodeResult free = runEpisode(settings, *c.weights, key);
        ASSERT_EQ(free.outcome != Outcome::Upright, c.falls);
        settings.fallPrice = 25;
        const EpisodeResult priced = runEpisode(settings, *c.weights, key);
        EXPECT_EQ(priced.seconds, free.seconds);
        EXPECT_EQ(priced.displacement, free.displacement);
        EXPECT_NEAR(free.fitness - priced.fitness, c.charged, 1e-9);
    }
}

// Counts the steps an observer sees and remembers the torso after the last.
struct StepCounter : EpisodeObserver {
    int steps = 0;
    double lastTime = 0;
    double torsoZ = 0;
    void afterStep(double time, const Humanoid& figure) override {
        ++steps;
        lastTime = time;
        torsoZ = dBodyGetPosition(figure.getBody())[2];
    }
};

TEST(SteppedEpisode, StepByStepIsTheScoredEpisode) {
    // A silent network that stands to the end under target control, and one
    // that falls early under torque control.
    for (const char* body : kStandingBodies) {
        for (ControlMode control : {ControlMode::Target, ControlMode::Torque}) {
            SCOPED_TRACE(std::string(body) + " " + kControlNames.name(control));
            EpisodeSettings settings;
            settings.body = chooseBody(body);
            settings.control = control;
            settings.seconds = 3;
            const std::vector<float> weights =
                control == ControlMode::Target ? silentWeights(settings) : someWeights(settings);
            StepCounter scored;
            const EpisodeResult expected =
                runEpisode(settings, weights, StartKey{7, -1, 1}, &scored);
            EXPECT_EQ(expected.outcome == Outcome::Upright, control == ControlMode::Target);

            Episode episode(settings, weights, StartKey{7, -1, 1});
            EXPECT_EQ(episode.stepsInFull(), 180);
            StepCounter stepped;
            while (!episode.done()) {
                EXPECT_TRUE(episode.upright());
                episode.step(&stepped);
                EXPECT_EQ(episode.time(), stepped.lastTime);
            }
            EXPECT_EQ(stepped.steps, scored.steps);
            EXPECT_EQ(stepped.torsoZ, scored.torsoZ);
            const EpisodeResult result = episode.result();
            EXPECT_EQ(result.fitness, expected.fitness);
            EXPECT_EQ(result.outcome, expected.outcome);
            EXPECT_EQ(result.torqueCost, expected.torqueCost);
            EXPECT_EQ(episode.fitnessSoFar(), expected.fitness);
            // An ended episode stays where it ended.
            episode.step(&stepped);
            EXPECT_EQ(stepped.steps, scored.steps);
        }
    }
}

// A standing figure carried along +z, its feet on the ground: a creep is not
// skating, a glide is.
TEST(Episode, AFootGlidingAlongTheGroundEndsTheEpisodeAsSkating) {
    const struct {
        double speed;  // units per second
        Outcome outcome;
    } cases[] = {{0.05, Outcome::Upright}, {0.4, Outcome::Skated}};
    for (const char* body : kStandingBodies) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(body) + " " + std::to_string(c.speed));
            EpisodeSettings settings;
            settings.body = chooseBody(body);
            settings.seconds = 4;
            Episode episode(settings, silentWeights(settings), StartKey{3, 0, 0});
            while (!episode.done()) {
                const Vec3d at = episode.figure().getPosition();
                episode.figure().setPosition({at.x, at.y, at.z + c.speed * kStepSeconds});
                episode.step();
            }
            EXPECT_EQ(episode.currentOutcome(), c.outcome)
                << kOutcomeNames.name(episode.currentOutcome());
            if (c.outcome == Outcome::Skated) {
                EXPECT_GT(episode.time(), 1.0);  // a whole second on the ground first
                EXPECT_LT(episode.time(), 2.0);
                EXPECT_EQ(episode.result().footLifts, 0);
            }
        }
    }
}

// The torso's place after every step.
struct TorsoPath : EpisodeObserver {
    std::vector<std::array<double, 3>> places;
    void afterStep(double, const Humanoid& figure) override {
        const dReal* p = dBodyGetPosition(figure.getBody());
        places.push_back({p[0], p[1], p[2]});
    }
};

// A push is felt from its step on, never before, and a hard one throws the
// rigid walker over the way it pushes, which the result names.
TEST(Perturbation, APushActsFromItsStepAndTheFallGoesItsWay) {
    EpisodeSettings settings;
    settings.body = chooseBody("walker");
    settings.rigid = true;
    settings.seconds = 4;
    const std::vector<float> weights = silentWeights(settings);
    const StartKey key{3, kHeldOutGeneration, 1};
    TorsoPath still;
    ASSERT_EQ(runEpisode(settings, weights, key, &still).outcome, Outcome::Upright);
    const struct {
        double sideways, forward;
        FallDirection fall;
    } cases[] = {
        {4, 0, FallDirection::Left},  {-4, 0, FallDirection::Right}, {0, 4, FallDirection::Forward},
        {0, -4, FallDirection::Back}, {0.5, 0, FallDirection::None},  // a nudge it stands through
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sideways) + "," + std::to_string(c.forward));
        EpisodeSettings pushed = settings;
        pushed.perturbation.pushes = {{.at = 1.0, .sideways = c.sideways, .forward = c.forward}};
        TorsoPath path;
        const EpisodeResult result = runEpisode(pushed, weights, key, &path);
        EXPECT_EQ(result.fall, c.fall)
            << kFallDirectionNames.name(result.fall) << " " << kOutcomeNames.name(result.outcome);
        EXPECT_EQ(result.outcome == Outcome::Upright, c.fall == FallDirection::None);
        // Step 60 begins at 1 s: the 60 steps before it are the unpushed ones.
        ASSERT_GT(path.places.size(), 61u);
        for (std::size_t i = 0; i < 60; ++i) ASSERT_EQ(path.places[i], still.places[i]) << i;
        EXPECT_NE(path.places[60], still.places[60]);
    }
}

// Each kind of perturbation changes the episode, and the same perturbation
// on the same start gives the same episode.
TEST(Perturbation, EveryKindChangesTheEpisodeAndRepeatsExactly) {
    EpisodeSettings settings;
    settings.body = chooseBody("walker");
    settings.seconds = 3;
    const std::vector<float> weights = someWeights(settings);
    const StartKey key{5, kHeldOutGeneration, 2};
    TorsoPath plain;
    runEpisode(settings, weights, key, &plain);
    const struct {
        const char* what;
        Perturbation perturbation;
    } cases[] = {
        {"slope", {.pushes = {}, .slopeDegrees = 6}},
        {"friction", {.pushes = {}, .friction = 0.5}},
        {"mass", {.pushes = {}, .mass = 1.2}},
        {"noise", {.pushes = {}, .outputNoise = 0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EpisodeSettings perturbed = settings;
        perturbed.perturbation = c.perturbation;
        TorsoPath a, b;
        runEpisode(perturbed, weights, key, &a);
        runEpisode(perturbed, weights, key, &b);
        EXPECT_EQ(a.places, b.places);
        EXPECT_NE(a.places, plain.places);
    }
}

TEST(RoundedToFile, KeepsWhatTheNetworkFileKeeps) {
    const std::vector<double> weights{0.1234564, -0.9999996, 1e-7, 0.5, -3.25};
    const std::vector<float> rounded = roundedToFile(weights);
    const std::vector<float> expected{0.123456f, -1.0f, 0.0f, 0.5f, -3.25f};
    EXPECT_EQ(rounded, expected);
}

}  // namespace
}  // namespace gaitlab
