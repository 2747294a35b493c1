// Segments joined by fixed joints are one rigid body: the masses summed about
// their common centre, each geom at its place on it, no joint for the solver,
// and every reading and drawing of a segment where the segment is.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>

#include "humanoid/body_file.h"
#include "humanoid/humanoid.h"
#include "support/recording_renderer.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

// A torso carrying a head and an arm laid along y by a quarter turn about z,
// on one hinged leg that is its foot.
const char* const kCarried = R"({
  "name": "carried",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "quickStep", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -3,
  "segments": [
    {"name": "torso", "shape": "box", "size": [1, 2, 0.5], "centre": [0, 0, 0],
     "mass": {"total": 10}, "colour": [0.5, 0, 0, 1]},
    {"name": "head", "shape": "sphere", "radius": 0.4, "centre": [0, 1.4, 0],
     "mass": {"density": 1}, "colour": [0.5, 0, 0, 1]},
    {"name": "arm", "shape": "box", "size": [2, 0.2, 0.2], "centre": [0.6, -0.2, 0.1],
     "orientation": [0.7071067811865476, 0, 0, 0.7071067811865476],
     "mass": {"density": 2}, "colour": [0.2, 0.2, 0.5, 1]},
    {"name": "leg", "shape": "box", "size": [0.3, 2, 0.3], "centre": [0, -2, 0],
     "mass": {"total": 1}, "colour": [0.5, 0, 0, 1]}
  ],
  "joints": [
    {"name": "neck", "kind": "fixed", "parent": "torso", "child": "head"},
    {"name": "shoulder", "kind": "fixed", "parent": "torso", "child": "arm"},
    {"name": "hip", "kind": "hinge", "parent": "torso", "child": "leg",
     "anchor": {"on": "leg", "at": [0, 1, 0]},
     "axes": [{"axis": [1, 0, 0], "stops": [-1, 1], "torque": 50}]}
  ],
  "channels": [{"joint": "hip", "control": "torque"}],
  "senses": [{"kind": "tilt", "segment": "arm"}, {"kind": "velocity", "segment": "head", "scale": 1},
             {"kind": "height", "segment": "head", "over": "leg", "scale": 1},
             {"kind": "centreOfMassVelocity", "scale": 1}],
  "torso": "torso",
  "feet": ["leg"],
  "limits": {"anchorDrift": 0.5, "speed": 100}
})";

constexpr double kHead = 4.0 / 3.0 * M_PI * 0.4 * 0.4 * 0.4;  // density 1
constexpr double kArm = 2 * 2 * 0.2 * 0.2;                    // density 2

class Carried : public testing::WorldFixture {
  protected:
    Carried()
        : body(std::make_shared<const BodyDefinition>(parseBody(kCarried, "carried.json"))),
          origin{0.5, kGroundHeight + body->originAboveGround(), -1.0} {
        figure = std::make_unique<Humanoid>(sim, body, Placement{origin, {0, 0, 0}}, nullptr);
    }

    std::shared_ptr<const BodyDefinition> body;
    Vec3d origin;
    std::unique_ptr<Humanoid> figure;
};

TEST_F(Carried, FusedSegmentsAreOneBodyOfTheirSummedMassAboutItsCentre) {
    dBodyID carrier = figure->segment("torso").getBody();
    EXPECT_EQ(figure->segment("head").getBody(), carrier);
    EXPECT_EQ(figure->segment("arm").getBody(), carrier);
    EXPECT_NE(figure->segment("leg").getBody(), carrier);
    ASSERT_EQ(figure->bodies().size(), 2u);
    EXPECT_EQ(figure->bodies()[0], carrier);

    const double total = 10 + kHead + kArm;
    dMass m;
    dBodyGetMass(carrier, &m);
    EXPECT_NEAR(m.mass, total, 1e-6);  // the radius is single precision
    // The body's origin is the centre of mass of the three.
    const double y = (kHead * 1.4 + kArm * -0.2) / total;
    const double z = kArm * 0.1 / total;
    const dReal* at = dBodyGetPosition(carrier);
    EXPECT_NEAR(at[0], origin.x + kArm * 0.6 / total, 1e-6);
    EXPECT_NEAR(at[1], origin.y + y, 1e-6);
    EXPECT_NEAR(at[2], origin.z + z, 1e-6);
    // About x each part's own inertia (the arm's along y, turned) and its
    // offset from that centre.
    const double torsoXX = 10.0 / 12 * (2 * 2 + 0.5 * 0.5) + 10 * (y * y + z * z);
    const double headXX = 0.4 * kHead * 0.4 * 0.4 + kHead * ((1.4 - y) * (1.4 - y) + z * z);
    const double armXX =
        kArm / 12 * (2 * 2 + 0.2 * 0.2) + kArm * ((-0.2 - y) * (-0.2 - y) + (0.1 - z) * (0.1 - z));
    EXPECT_NEAR(m.I[0], torsoXX + headXX + armXX, 1e-6);
    EXPECT_NEAR(m.c[0], 0.0, 1e-12);
}

TEST_F(Carried, EachSegmentIsReadAndDrawnWhereItIsAsTheBodyTurns) {
    // A quarter turn of the whole carrier about y, from where it was built.
    dQuaternion q;
    dQFromAxisAndAngle(q, 0, 1, 0, M_PI / 2);
    dBodyID carrier = figure->segment("torso").getBody();
    const Vec3d torso = figure->segment("torso").getPosition();
    const Vec3d head = figure->segment("head").getPosition();
    EXPECT_NEAR(head.y - torso.y, 1.4, 1e-6);
    EXPECT_NEAR(torso.x, origin.x, 1e-6);
    dBodySetQuaternion(carrier, q);
    // x turns into -z: the arm's offset of 0.6 along x now points along -z,
    // its 0.1 along z along x.
    const Vec3d arm = figure->segment("arm").getPosition();
    const Vec3d armFromTorso{arm.x - figure->segment("torso").getPosition().x,
                             arm.y - figure->segment("torso").getPosition().y,
                             arm.z - figure->segment("torso").getPosition().z};
    EXPECT_NEAR(armFromTorso.x, 0.1, 1e-6);
    EXPECT_NEAR(armFromTorso.y, -0.2, 1e-6);
    EXPECT_NEAR(armFromTorso.z, -0.6, 1e-6);

    testing::RecordingRenderer renderer;
    figure->draw(renderer);
    std::vector<testing::RecordingRenderer::Call> shapes;
    for (const auto& call : renderer.calls) {
        if (call.kind != "material") shapes.push_back(call);
    }
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[1].kind, "sphere");
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(shapes[2].position[k], static_cast<float>((&arm.x)[k]));
    }
    // The arm's local x lies along world y, whatever the turn about y.
    ASSERT_NE(shapes[2].rotation, nullptr);
    EXPECT_NEAR(shapes[2].rotation[4], 1.0, 1e-9);
    // Its tilt sense reads the arm's own up axis: built along -x, turned to +z.
    const std::vector<float> tilt = figure->senseInputs();
    EXPECT_NEAR(tilt[0], 1.0, 1e-6);
    EXPECT_NEAR(tilt[1], 0.0, 1e-6);
}

TEST_F(Carried, ARidingSegmentMovesAsItsPointOfTheBody) {
    dBodyID carrier = figure->segment("torso").getBody();
    dBodySetAngularVel(carrier, 0, 0, 2);  // about +z: the head, above, swings towards -x
    const std::vector<float> inputs = figure->senseInputs();
    const double above = figure->segment("head").getPosition().y - dBodyGetPosition(carrier)[1];
    EXPECT_NEAR(inputs[2], 0.0, 1e-6);         // along z
    EXPECT_NEAR(inputs[3], -2 * above, 1e-5);  // along x
    EXPECT_NEAR(inputs[4], 1.4 + 2, 1e-5);     // the head over the leg
    EXPECT_NEAR(inputs[5], 0.0, 1e-6);         // the centre of mass stays
}

TEST_F(Carried, AFixedJointIsNoEngineJointAndHoldsItsPartsRigidly) {
    EXPECT_EQ(figure->joints()[0], nullptr);
    EXPECT_EQ(figure->joints()[1], nullptr);
    ASSERT_NE(figure->joints()[2], nullptr);
    EXPECT_EQ(dBodyGetNumJoints(figure->segment("torso").getBody()), 1);
    figure->lockJoints();
    step(120);  // toppled over on its one narrow foot
    EXPECT_TRUE(figure->plausible());
    const Vec3d fromTorso = figure->segment("head").getPosition();
    const Vec3d torsoAt = figure->getPosition();
    EXPECT_NEAR(
        std::hypot(fromTorso.x - torsoAt.x, fromTorso.y - torsoAt.y, fromTorso.z - torsoAt.z), 1.4,
        1e-5);
    // Moved as a whole, every segment keeps its place on the body.
    const Vec3d head = figure->segment("head").getPosition();
    const Vec3d torso = figure->getPosition();
    figure->setPosition({torso.x + 1, torso.y + 2, torso.z});
    EXPECT_NEAR(figure->segment("head").getPosition().x, head.x + 1, 1e-5);
    EXPECT_NEAR(figure->segment("head").getPosition().y, head.y + 2, 1e-5);
}

}  // namespace
}  // namespace gaitlab
