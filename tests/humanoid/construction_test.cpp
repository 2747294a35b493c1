/*
 * Builds the humanoid for the lab and bench programs and checks the engine's bodies, geoms and
 * joints against tables of sizes, centres, anchors and stops. The parameterised tests run once per
 * program: the fixture builds the figure and works out its placement point, and each table row is
 * an offset from that point. Rows reach segments through function pointers, so one static table
 * serves whichever figure a test has just built. The lab and bench fixtures then cover what
 * differs between the programs, replaying the generator's formula beside the real generator to
 * show which draws construction takes and in what order. Most checks depend on running before any
 * step, while the figure still stands exactly as it was built.
 */
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <limits>
#include <vector>

#include "brain/random_source.h"
#include "humanoid_fixture.h"

namespace gaitlab {
namespace {

using testing::FormulaDraws;
using testing::HumanoidWorld;
using testing::kScale;
using testing::Program;
using testing::ProgramCase;

// Positions go through single precision around magnitudes of 10.
constexpr double kPlaceTolerance = 1e-5;

using Segment = const SceneObject& (*)(const Humanoid&);
// Plain functions, so the static tables can name a segment before any figure exists. Their
// addresses also serve as identities: the tests compare a row's pointer with head or torso to pick
// out those rows.
const SceneObject& torso(const Humanoid& h) { return h.getTorso(); }
const SceneObject& head(const Humanoid& h) { return h.segment("head"); }
const SceneObject& rightUpperArm(const Humanoid& h) { return h.segment("r_upper_arm"); }
const SceneObject& leftUpperArm(const Humanoid& h) { return h.segment("l_upper_arm"); }
const SceneObject& rightForearm(const Humanoid& h) { return h.segment("r_forearm"); }
const SceneObject& leftForearm(const Humanoid& h) { return h.segment("l_forearm"); }
const SceneObject& rightThigh(const Humanoid& h) { return h.segment("r_thigh"); }
const SceneObject& leftThigh(const Humanoid& h) { return h.segment("l_thigh"); }
const SceneObject& rightShin(const Humanoid& h) { return h.segment("r_shin"); }
const SceneObject& leftShin(const Humanoid& h) { return h.segment("l_shin"); }

// A joint is counted at both of its ends, so the joints column adds up to twice the number of
// joints: 5 + 1 + 2 + 2 + 1 + 1 + 2 + 2 + 1 + 1 = 18 for the neck and eight hinges. Adding a joint
// means raising the count in two rows.
struct SegmentRow {
    const char* name;
    Segment segment;
    std::array<double, 3> size;    // full edge lengths; a sphere's radius in size[0]
    std::array<double, 3> centre;  // from the placement point
    int joints;                    // joints that hold it to its neighbours
};

// The segment table at s = 1.3; right is -x.
const SegmentRow kSegments[] = {
    {"torso", torso, {1.3, 2.6, 0.65}, {0, 0, 0}, 5},  // neck, shoulders, hips
    {"head", head, {0.65, 0, 0}, {0, 1.95, 0}, 1},
    {"rightUpperArm", rightUpperArm, {0.65, 1.95, 0.52}, {-0.975, 0.325, 0}, 2},
    {"leftUpperArm", leftUpperArm, {0.65, 1.95, 0.52}, {0.975, 0.325, 0}, 2},
    {"rightForearm", rightForearm, {0.65, 1.95, 0.52}, {-0.975, -1.625, 0}, 1},
    {"leftForearm", leftForearm, {0.65, 1.95, 0.52}, {0.975, -1.625, 0}, 1},
    {"rightThigh", rightThigh, {0.78, 2.21, 0.65}, {-0.26, -2.405, 0}, 2},
    {"leftThigh", leftThigh, {0.78, 2.21, 0.65}, {0.26, -2.405, 0}, 2},
    {"rightShin", rightShin, {0.65, 2.21, 0.65}, {-0.325, -4.615, 0}, 1},
    {"leftShin", leftShin, {0.65, 2.21, 0.65}, {0.325, -4.615, 0}, 1},
};

// ODE reports a hinge without stops as unbounded.
constexpr float kNoStop = std::numeric_limits<float>::infinity();

// Stops are kept as floats because the tests widen them to dReal and compare exactly. A double
// literal such as -1.0472 would differ from the widened -1.0472f and fail.
struct JointRow {
    const char* name;
    Segment body1, body2;          // attachment order fixes the torque's sign
    std::array<double, 3> anchor;  // from the placement point, s = 1.3
    float lo, hi;                  // exactly as handed to the engine
};

// Kept apart from kHinges because the loops over that table read every row through the hinge
// calls, which do not fit a universal joint. Its one pair of stops stands for both neck axes.
const JointRow kNeck{"neck", torso, head, {0, 1.3, 0}, -1.0472f, 1.0472f};
const JointRow kHinges[] = {
    {"rightShoulder", torso, rightUpperArm, {-0.65, 1.3, 0}, -kNoStop, kNoStop},
    {"leftShoulder", torso, leftUpperArm, {0.65, 1.3, 0}, -kNoStop, kNoStop},
    {"rightElbow", rightUpperArm, rightForearm, {-0.975, -0.65, 0.26}, 0.0f, 2.51328f},
    {"leftElbow", leftUpperArm, leftForearm, {0.975, -0.65, 0.26}, 0.0f, 2.51328f},
    {"rightHip", torso, rightThigh, {-0.26, -1.3, 0}, -0.5236f, 2.3562f},
    {"leftHip", torso, leftThigh, {0.26, -1.3, 0}, -0.5236f, 2.3562f},
    {"rightKnee", rightThigh, rightShin, {-0.26, -3.51, 0.325}, -1.5708f, 0.0f},
    {"leftKnee", leftThigh, leftShin, {0.26, -3.51, 0.325}, -1.5708f, 0.0f},
};

// The lab figure's spot from the first two of its draws from `state`.
std::array<double, 3> labPlacement(std::uint32_t state) {
    // Separate statements fix the order: the first draw gives x, the second z. The remainder less
    // 10 turns a non-negative draw into a whole number from -10 to 9, so a draw of 27 gives -3.
    FormulaDraws draws{state};
    const int x = draws.next() % 20 - 10;
    const int z = draws.next() % 20 - 10;
    return {double(x), 10.0, double(z)};
}

// Adding the offset to the origin without turning it is right only while the figure is unrotated.
// The checks are non-fatal, so a misplaced part reports each axis that is off.
void expectAt(const dReal* actual, const std::array<double, 3>& origin,
              const std::array<double, 3>& offset, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], origin[i] + offset[i], kPlaceTolerance) << what << " axis " << i;
    }
}

// The lab placement is recomputed from the formula rather than read back from the figure, so a
// wrong spot cannot confirm itself. That relies on the generator being in state 1 when the figure
// is built.
class BuiltFigure : public HumanoidWorld, public ::testing::WithParamInterface<ProgramCase> {
  protected:
    // The world's settings go to the base fixture first, since the figure is built into that world
    // in the body of this constructor.
    BuiltFigure() : HumanoidWorld(*GetParam().world) {
        figure = build(GetParam().program);
        placement =
            GetParam().program == Program::Lab ? labPlacement(1) : std::array<double, 3>{0, 3.5, 0};
    }

    // A member of the derived class, so it is destroyed before the base fixture it was built in.
    std::unique_ptr<Humanoid> figure;
    std::array<double, 3> placement;
};

TEST_P(BuiltFigure, SegmentsHaveTheTabledSizesAndCentresUnrotated) {
    for (const SegmentRow& row : kSegments) {
        SCOPED_TRACE(row.name);
        const SceneObject& segment = row.segment(*figure);
        dBodyID body = segment.getBody();
        expectAt(dBodyGetPosition(body), placement, row.centre, "centre");
        const dReal* r = dBodyGetRotation(body);
        // The engine stores a rotation as three rows of four, the fourth entry being padding,
        // hence the stride: row 1, column 2 is r[6]. The comparison is exact because an unturned
        // body holds the identity itself, not a rounded product.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i * 4 + j], i == j ? 1.0 : 0.0);
        }
        // Contact joints would be counted too, so this holds only before a collision pass has made
        // any.
        EXPECT_EQ(dBodyGetNumJoints(body), row.joints);
        // Unit mass whatever the size: the gains act on these masses.
        dMass mass;
        dBodyGetMass(body, &mass);
        EXPECT_EQ(mass.mass, 1.0);

        dGeomID geom = segment.getGeom();
        // Fatal, like the class checks below: the size queries that follow mean nothing on a geom
        // of another class.
        ASSERT_EQ(dGeomGetBody(geom), body);
        EXPECT_TRUE(dSpaceQuery(space(), geom));
        if (row.segment == head) {
            ASSERT_EQ(dGeomGetClass(geom), dSphereClass);
            EXPECT_NEAR(dGeomSphereGetRadius(geom), row.size[0], 1e-6);
        } else {
            ASSERT_EQ(dGeomGetClass(geom), dBoxClass);
            dVector3 lengths;
            dGeomBoxGetLengths(geom, lengths);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(lengths[i], row.size[i], 1e-6) << "axis " << i;
        }
    }
    // Ten segment geoms beside the slab, and nothing else.
    EXPECT_EQ(dSpaceGetNumGeoms(space()), 11);
    // The figure's body is the torso's; before any step its position is the placement point.
    EXPECT_EQ(figure->getBody(), figure->getTorso().getBody());
    const Vec3d at = figure->getPosition();
    EXPECT_NEAR(at.x, placement[0], kPlaceTolerance);
    EXPECT_NEAR(at.y, placement[1], kPlaceTolerance);
    EXPECT_NEAR(at.z, placement[2], kPlaceTolerance);
}

TEST_P(BuiltFigure, HingesLinkTheTabledBodiesAboutXWithTheirStops) {
    for (const JointRow& row : kHinges) {
        SCOPED_TRACE(row.name);
        // The lookup finds a joint whichever way round its bodies are given, so the attachment
        // order needs its own check on ends 0 and 1 below.
        dJointID joint =
            dConnectingJoint(row.body1(*figure).getBody(), row.body2(*figure).getBody());
        ASSERT_NE(joint, nullptr);
        ASSERT_EQ(dJointGetType(joint), dJointTypeHinge);
        EXPECT_EQ(dJointGetBody(joint, 0), row.body1(*figure).getBody());
        EXPECT_EQ(dJointGetBody(joint, 1), row.body2(*figure).getBody());

        dVector3 anchor, anchor2, axis;
        dJointGetHingeAnchor(joint, anchor);
        // The second anchor is the same point as carried by body 2. Both matching the table means
        // the joint starts closed, with no error for the solver to pull together on the first
        // step.
        dJointGetHingeAnchor2(joint, anchor2);
        expectAt(anchor, placement, row.anchor, "anchor on body 1");
        expectAt(anchor2, placement, row.anchor, "anchor on body 2");
        dJointGetHingeAxis(joint, axis);
        EXPECT_EQ(axis[0], 1.0);
        EXPECT_EQ(axis[1], 0.0);
        EXPECT_EQ(axis[2], 0.0);

        EXPECT_EQ(dJointGetHingeParam(joint, dParamLoStop), dReal(row.lo));
        EXPECT_EQ(dJointGetHingeParam(joint, dParamHiStop), dReal(row.hi));
        // No motor: only the network's torques, gravity and contacts move it.
        EXPECT_EQ(dJointGetHingeParam(joint, dParamFMax), 0.0);
        EXPECT_EQ(dJointGetHingeParam(joint, dParamBounce), 0.0);
    }
}

TEST_P(BuiltFigure, NeckIsAUniversalJointThatNodsAndTiltsButCannotTurn) {
    dJointID neck =
        dConnectingJoint(figure->getTorso().getBody(), figure->segment("head").getBody());
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(neck, figure->joint("neck"));
    ASSERT_EQ(dJointGetType(neck), dJointTypeUniversal);
    EXPECT_EQ(dJointGetBody(neck, 0), figure->getTorso().getBody());
    EXPECT_EQ(dJointGetBody(neck, 1), figure->segment("head").getBody());

    dVector3 anchor, axis1, axis2;
    dJointGetUniversalAnchor(neck, anchor);
    expectAt(anchor, placement, kNeck.anchor, "neck anchor");
    dJointGetUniversalAxis1(neck, axis1);
    dJointGetUniversalAxis2(neck, axis2);
    // The first axis is fixed to the torso and the second to the head. With x and z free, the
    // remaining rotation, about y, is the one a universal joint holds.
    const std::array<double, 3> nod{1, 0, 0}, tilt{0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(axis1[i], nod[i]);
        EXPECT_EQ(axis2[i], tilt[i]);
    }
    for (int param : {dParamLoStop, dParamLoStop2}) {
        EXPECT_EQ(dJointGetUniversalParam(neck, param), dReal(kNeck.lo));
    }
    for (int param : {dParamHiStop, dParamHiStop2}) {
        EXPECT_EQ(dJointGetUniversalParam(neck, param), dReal(kNeck.hi));
    }
}

TEST_P(BuiltFigure, StandingFigureSensesItsHeightAndStraightJoints) {
    // (1.5 s + 3.55 s) / 5 at s = 1.3, up to the float rounding of the positions.
    EXPECT_NEAR(figure->heightOver("head", "r_shin"), 6.565, kPlaceTolerance);
    const std::vector<float> inputs = figure->senseInputs();
    // The height 6.565 over 5 is 1.313. The tolerance is about three float steps at that size, so
    // it allows for rounding and little else.
    EXPECT_NEAR(inputs[0], 1.313f, 4e-7f);
    // Inputs 1 to 8 are read as joint angles, which are zero in the pose the figure is built in.
    for (int i = 1; i < 9; ++i) EXPECT_NEAR(inputs[i], 0.0f, 1e-6f) << "angle input " << i;
}

// Contact joints a collision pass made between two bodies.
int contactsBetween(dBodyID a, dBodyID b) {
    // Counts contact points rather than touching pairs, since the engine makes one contact joint
    // per point. Permanent joints are skipped by type, and either order of the two bodies matches.
    // Without a collision pass beforehand the answer is zero and proves nothing.
    int n = 0;
    for (int i = 0; i < dBodyGetNumJoints(a); ++i) {
        dJointID joint = dBodyGetJoint(a, i);
        if (dJointGetType(joint) != dJointTypeContact) continue;
        const dBodyID end0 = dJointGetBody(joint, 0), end1 = dJointGetBody(joint, 1);
        if ((end0 == a && end1 == b) || (end0 == b && end1 == a)) ++n;
    }
    return n;
}

// Asks the engine's collider about the two shapes directly, without making contact joints, so it
// can tell a pair that is apart from a pair whose contacts were withheld.
bool geomsTouch(const SceneObject& a, const SceneObject& b) {
    dContactGeom points[4];
    return dCollide(a.getGeom(), b.getGeom(), 4, points, sizeof(dContactGeom)) > 0;
}

TEST_P(BuiltFigure, JointedNeighboursNeverCollideWhileTheOverlappingThighsDo) {
    sim.collide();

    // The thighs are 0.6 s wide with centres 0.4 s apart: they interpenetrate
    // and, being unjoined, get contacts.
    EXPECT_GT(
        contactsBetween(figure->segment("r_thigh").getBody(), figure->segment("l_thigh").getBody()),
        0);
    for (const JointRow& row : kHinges) {
        SCOPED_TRACE(row.name);
        const SceneObject& a = row.body1(*figure);
        const SceneObject& b = row.body2(*figure);
        // Only pairs whose geoms actually touch say anything here.
        if (!geomsTouch(a, b)) continue;
        EXPECT_EQ(contactsBetween(a.getBody(), b.getBody()), 0);
    }
    // Keeps the loop above from passing with every pair skipped. The thigh's top, -2.405 + 1.105,
    // meets the torso's underside at -1.3, and the head's lowest point, 1.95 - 0.65, meets the
    // torso's top at 1.3. The neck is not in kHinges, so its pair is checked separately.
    ASSERT_TRUE(geomsTouch(figure->getTorso(), figure->segment("r_thigh")));
    ASSERT_TRUE(geomsTouch(figure->getTorso(), figure->segment("head")));
    EXPECT_EQ(contactsBetween(figure->getTorso().getBody(), figure->segment("head").getBody()), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, BuiltFigure,
                         ::testing::Values(testing::kLabCase, testing::kBenchCase),
                         testing::caseName);

class LabFigure : public HumanoidWorld {};

TEST_F(LabFigure, DrawsSpotThenPushFromTheSharedGenerator) {
    // Row: generator state before the figure is built. State 1 is a run's start.
    for (std::uint32_t state : {1u, 12345u, 0x9e3779b9u}) {
        SCOPED_TRACE(state);
        FormulaDraws draws{state};
        const int x = draws.next() % 20 - 10;
        const int z = draws.next() % 20 - 10;
        // The push is drawn z first, then x, the reverse of the spot's order. Each lies from -1000
        // to 999 for a non-negative draw.
        const int fz = draws.next() % 2000 - 1000;
        const int fx = draws.next() % 2000 - 1000;

        // Must come before the build, because construction itself takes the draws.
        random.setState(state);
        std::unique_ptr<Humanoid> built = build(Program::Lab);
        Humanoid& figure = *built;
        // Exactly four draws, so the network built next starts right after them.
        EXPECT_EQ(random.getState(), draws.getState());

        const dReal* at = dBodyGetPosition(figure.getTorso().getBody());
        // Exact despite the single precision on the way, since small whole numbers survive it
        // unrounded.
        EXPECT_EQ(at[0], x);
        EXPECT_EQ(at[1], 10.0);
        EXPECT_EQ(at[2], z);
        // The push waits on the torso for the next step.
        const dReal* force = dBodyGetForce(figure.getTorso().getBody());
        EXPECT_EQ(force[0], fx);
        EXPECT_EQ(force[1], 0.0);
        EXPECT_EQ(force[2], fz);
        for (const SegmentRow& row : kSegments) {
            if (row.segment == torso) continue;
            const dReal* other = dBodyGetForce(row.segment(figure).getBody());
            // A sum of squares is zero only if each component is, so forces of opposite sign
            // cannot cancel out.
            EXPECT_EQ(other[0] * other[0] + other[1] * other[1] + other[2] * other[2], 0.0)
                << row.name;
        }
    }
}

TEST_F(LabFigure, StartsLimpAndPositionFollowsTheTorsoOnceStepped) {
    std::unique_ptr<Humanoid> built = build(Program::Lab);
    Humanoid& figure = *built;
    EXPECT_EQ(figure.getNetwork(), nullptr);
    const std::array<double, 3> spot = labPlacement(1);
    // The step gives gravity time to act, so the height below can be compared with the starting
    // 10.
    step(1);
    const Vec3d at = figure.getPosition();
    const dReal* torsoAt = dBodyGetPosition(figure.getTorso().getBody());
    // The reported position is the torso's rounded to float, so the engine's value is narrowed the
    // same way to allow an exact match.
    EXPECT_EQ(at.x, static_cast<float>(torsoAt[0]));
    EXPECT_EQ(at.y, static_cast<float>(torsoAt[1]));
    EXPECT_EQ(at.z, static_cast<float>(torsoAt[2]));
    EXPECT_LT(at.y, spot[1]);  // fallen
}

// Passes the bench program's own world settings, where the lab fixture takes the base's default.
class BenchFigure : public HumanoidWorld {
  protected:
    BenchFigure() : HumanoidWorld(benchProgram().world) {}
};

TEST_F(BenchFigure, OwnsASineNetworkOfFiveHiddenTensAndDrawsOnlyItsWeights) {
    std::unique_ptr<Humanoid> built = build(Program::Bench);
    Humanoid& figure = *built;

    const NeuralNet* net = figure.getNetwork();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->getActivation(), Activation::Sine);
    EXPECT_EQ(net->getOffspring(), nullptr);
    EXPECT_EQ(net->getShape(), (NetworkShape{9, {10, 10, 10, 10, 10}, 8}));

    // No spot or push draws: the first weight comes from the run's first two
    // draws, and the 90 + 4 * 100 + 80 weights take two draws each.
    FormulaDraws draws{1};
    // Two named draws, because the operands of a subtraction may be evaluated in either order and
    // swapping them would flip the weight's sign.
    const int a = draws.next();
    const int b = draws.next();
    EXPECT_EQ(net->getNeuron(1, 0)->getWeights()[0], static_cast<float>((a - b) / 32767.0));
    // Starts at 2 because a and b are already taken: 570 weights need 1140 draws, leaving 1138.
    // Equal states afterwards show that the build drew nothing else.
    for (int i = 2; i < 2 * 570; ++i) draws.next();
    EXPECT_EQ(random.getState(), draws.getState());

    const dReal* force = dBodyGetForce(figure.getTorso().getBody());
    EXPECT_EQ(force[0] * force[0] + force[1] * force[1] + force[2] * force[2], 0.0);
}

}  // namespace
}  // namespace gaitlab
