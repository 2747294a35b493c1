// The lab's trajectories are a fixed function of its script: a golden hash of
// every body after a scripted scene, alone and beside a second scene in the
// same process.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "app/lab/lab_scene.h"

namespace gaitlab {
namespace {

constexpr double kStep = 1.0 / 60;
constexpr int kSteps = 600;
constexpr int kSpawnSteps[] = {0, 60, 120, 180, 240};

// Recorded from the lab as it was before worlds, random sources and drawing
// were made values, with the same script; the normal and the sanitizer builds
// agree on it, since the engine is one prebuilt library and our arithmetic is
// kept from fusing or vectorising its roundings.
constexpr std::uint64_t kGoldenHash = 0x79be6614f372db8eull;

// FNV-1a over the bytes of every segment's position and quaternion, figure
// by figure in spawn order.
std::uint64_t hashBodies(const LabScene& scene) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const dReal* values, int count) {
        for (int i = 0; i < count; ++i) {
            unsigned char bytes[sizeof(dReal)];
            std::memcpy(bytes, &values[i], sizeof bytes);
            for (unsigned char byte : bytes) {
                hash ^= byte;
                hash *= 1099511628211ull;
            }
        }
    };
    for (const auto& figure : scene.getHumanoids()) {
        for (const SceneObject* segment : figure->segments()) {
            mix(dBodyGetPosition(segment->getBody()), 3);
            mix(dBodyGetQuaternion(segment->getBody()), 4);
        }
    }
    return hash;
}

// One step of the script: a figure joins at each of the set steps, then the
// lab's cycle runs with a fixed interval.
void scriptStep(LabScene& scene, int step) {
    for (int at : kSpawnSteps) {
        if (at == step) scene.spawnHumanoid();
    }
    scene.stepFixed(kStep);
}

TEST(LabDeterminism, ScriptedSceneReachesTheGoldenHash) {
    LabScene scene(std::nullopt);
    for (int step = 0; step < kSteps; ++step) scriptStep(scene, step);
    ASSERT_EQ(scene.getHumanoids().size(), 5u);
    EXPECT_EQ(hashBodies(scene), kGoldenHash);
}

TEST(LabDeterminism, TwoScenesSideBySideEachReachTheGoldenHash) {
    LabScene first(std::nullopt);
    LabScene second(std::nullopt);
    for (int step = 0; step < kSteps; ++step) {
        scriptStep(first, step);
        scriptStep(second, step);
    }
    EXPECT_EQ(hashBodies(first), kGoldenHash);
    EXPECT_EQ(hashBodies(second), kGoldenHash);
}

TEST(LabDeterminism, AWorldWithoutAClockPrintsNothing) {
    ::testing::internal::CaptureStdout();
    {
        LabScene scene(std::nullopt);
        scene.spawnHumanoid();
        scene.stepFixed(kStep);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace gaitlab
