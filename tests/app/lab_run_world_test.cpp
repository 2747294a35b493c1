// The lab with an evolved body's network: its episodes' world and endless
// ground, each figure standing as a held-out start begins an episode, put
// down clear of the others near where the view looks, which follows the
// standing figures.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "app/lab/lab_figures.h"
#include "app/lab/lab_scene.h"
#include "episode/episode.h"

namespace gaitlab {
namespace {

constexpr std::uint64_t kRunSeed = 5;
constexpr dReal kStep = static_cast<dReal>(1.0 / 60);

// The walker under its own senses and target control, its network all
// zeros: every motor holds the built angle, so the figure stands still.
class LabRunWorldTest : public ::testing::Test {
  protected:
    LabRunWorldTest()
        : weights(episodeNetwork(settings).shape.weightCount(), 0.0f),
          figures(runFigures(settings, kRunSeed, weights)),
          scene(std::nullopt, figures.program.world, figures, SlabKind::Thin, notices) {}

    static double torsoHeight(const Humanoid& figure) {
        return dGeomGetPosition(figure.getTorso().getGeom())[1] - kGroundHeight;
    }

    EpisodeSettings settings;
    std::vector<float> weights;
    LabFigures figures;
    std::ostringstream notices;
    LabScene scene;
};

TEST_F(LabRunWorldTest, TheWorldIsTheWalkersAndTheGroundEndless) {
    const WorldSettings& world = scene.world().getSettings();
    // bodies/walker.json's world block, not bodies/lab.json's.
    EXPECT_FLOAT_EQ(world.erp, 0.5f);
    EXPECT_EQ(world.iterations, 10);
    EXPECT_EQ(world.contact.friction, 1.0);
    EXPECT_TRUE(world.contact.frictionFromLoad);
    EXPECT_FALSE(world.selfContacts);
    EXPECT_FALSE(world.autoDisable);       // as in every episode
    EXPECT_TRUE(scene.objects().empty());  // no slab
    ASSERT_EQ(dSpaceGetNumGeoms(scene.world().getSpace()), 1);
    dGeomID ground = dSpaceGetGeom(scene.world().getSpace(), 0);
    ASSERT_EQ(dGeomGetClass(ground), dPlaneClass);
    dVector4 plane;
    dGeomPlaneGetParams(ground, plane);
    EXPECT_EQ(plane[1], 1);
    EXPECT_DOUBLE_EQ(plane[3], kGroundHeight);
}

TEST_F(LabRunWorldTest, FigureNStandsAsHeldOutStartNMinusOneBeginsAnEpisode) {
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        const Humanoid& dropped = scene.spawnHumanoid();
        const Episode episode(settings, weights, StartKey{kRunSeed, kHeldOutGeneration, start});
        const Humanoid& scored = episode.figure();
        // The same velocities, and the same pose about the torso: only the
        // spot is the lab's, and moving there goes through single precision.
        ASSERT_EQ(dropped.bodies().size(), scored.bodies().size());
        for (std::size_t b = 0; b < scored.bodies().size(); ++b) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(dBodyGetLinearVel(dropped.bodies()[b])[k],
                          dBodyGetLinearVel(scored.bodies()[b])[k]);
                EXPECT_EQ(dBodyGetAngularVel(dropped.bodies()[b])[k],
                          dBodyGetAngularVel(scored.bodies()[b])[k]);
            }
        }
        const dReal* droppedTorso = dGeomGetPosition(dropped.getTorso().getGeom());
        const dReal* scoredTorso = dGeomGetPosition(scored.getTorso().getGeom());
        for (std::size_t s = 0; s < scored.segments().size(); ++s) {
            const dReal* a = dGeomGetPosition(dropped.segments()[s]->getGeom());
            const dReal* b = dGeomGetPosition(scored.segments()[s]->getGeom());
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(a[k] - droppedTorso[k], b[k] - scoredTorso[k], 1e-6) << s;
            }
        }
        // Standing on the ground, unpushed.
        EXPECT_NEAR(droppedTorso[1], scoredTorso[1], 1e-6);
        EXPECT_NEAR(torsoHeight(dropped), episode.figure().definition().torsoAboveGround(), 1e-6);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(dBodyGetForce(dropped.getBody())[k], 0);
    }
}

TEST_F(LabRunWorldTest, FiguresNeverLandTouchingEachOther) {
    for (int i = 0; i < 12; ++i) scene.spawnHumanoid();
    // The collision pass's contacts between bodies of different figures.
    std::vector<std::set<dBodyID>> bodiesOf;
    for (const auto& figure : scene.getHumanoids()) {
        bodiesOf.emplace_back(figure->bodies().begin(), figure->bodies().end());
    }
    scene.world().collide();
    int touching = 0;
    for (std::size_t f = 0; f < bodiesOf.size(); ++f) {
        for (dBodyID body : bodiesOf[f]) {
            for (int j = 0; j < dBodyGetNumJoints(body); ++j) {
                dJointID joint = dBodyGetJoint(body, j);
                if (dJointGetType(joint) != dJointTypeContact) continue;
                dBodyID other = dJointGetBody(joint, 0) == body ? dJointGetBody(joint, 1)
                                                                : dJointGetBody(joint, 0);
                if (other && !bodiesOf[f].count(other)) ++touching;
            }
        }
    }
    EXPECT_EQ(touching, 0);
}

TEST_F(LabRunWorldTest, DroppedFiguresStandForSecondsAndNoneIsTakenOut) {
    // Dropped while the others stand, a second apart.
    for (int i = 0; i < 5; ++i) {
        scene.spawnHumanoid();
        for (int s = 0; s < 60; ++s) scene.stepFixed(kStep);
    }
    for (int s = 0; s < 180; ++s) scene.stepFixed(kStep);
    EXPECT_EQ(notices.str(), "");
    ASSERT_EQ(scene.getHumanoids().size(), 5u);
    const double standing = figures.program.body->torsoAboveGround();
    for (const auto& figure : scene.getHumanoids()) {
        EXPECT_GT(torsoHeight(*figure), 0.9 * standing);
    }
    EXPECT_EQ(scene.world().engineMessageCount(), 0);
}

TEST_F(LabRunWorldTest, TheViewFollowsTheStandingFiguresAndNewOnesLandInSight) {
    EXPECT_EQ(LabScene(std::nullopt).cameraFocus(), std::nullopt);  // the lab's own stays put
    Humanoid& first = scene.spawnHumanoid();
    const Vec3d at = first.getTorso().getPosition();
    first.setPosition({at.x + 12, at.y, at.z + 30});
    // Most of the way in half a second, all but a few hundredths in three.
    for (int s = 0; s < 30; ++s) scene.stepFixed(kStep);
    auto focus = scene.cameraFocus();
    ASSERT_TRUE(focus.has_value());
    EXPECT_GT((*focus)[2], 0.5 * (at.z + 30));
    EXPECT_LT((*focus)[2], at.z + 30 - 1);  // not in one jump
    for (int s = 0; s < 150; ++s) scene.stepFixed(kStep);
    focus = scene.cameraFocus();
    EXPECT_NEAR((*focus)[0], at.x + 12, 0.3);
    EXPECT_NEAR((*focus)[2], at.z + 30, 0.3);
    // The next figure lands beside the first, not back at the origin.
    const Vec3d next = scene.spawnHumanoid().getTorso().getPosition();
    EXPECT_LT(std::hypot(next.x - (at.x + 12), next.z - (at.z + 30)), 4.0);
}

}  // namespace
}  // namespace gaitlab
