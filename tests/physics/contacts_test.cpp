#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <set>

#include "physics/sim_world.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

using testing::WorldFixture;

class Contacts : public WorldFixture {
  protected:
    // A dynamic box of full edge lengths lx, ly, lz centred at (x, y, z).
    dBodyID box(dReal lx, dReal ly, dReal lz, dReal x, dReal y, dReal z) {
        dBodyID body = dBodyCreate(world());
        dGeomSetBody(dCreateBox(space(), lx, ly, lz), body);
        dBodySetPosition(body, x, y, z);
        return body;
    }

    // One collision pass, leaving the contact joints in place to be inspected.
    void collide() { sim.collide(); }

    // Returns the number of contact joints on `body`; each must link it to `other`.
    int contactsWith(dBodyID body, dBodyID other) {
        int contacts = 0;
        for (int i = 0; i < dBodyGetNumJoints(body); ++i) {
            dJointID joint = dBodyGetJoint(body, i);
            if (dJointGetType(joint) != dJointTypeContact) continue;
            ++contacts;
            const std::set<dBodyID> ends{dJointGetBody(joint, 0), dJointGetBody(joint, 1)};
            EXPECT_EQ(ends, (std::set<dBodyID>{body, other}));
        }
        return contacts;
    }

    void TearDown() override { dJointGroupEmpty(sim.getContactGroup()); }
};

TEST_F(Contacts, BoxOnTheSlabIsTiedToTheStaticEnvironment) {
    dBodyID body = box(1, 1, 1, 0, kSlabTop + 0.49, 0);
    collide();
    // A face lying flat on the slab touches at its four corners.
    EXPECT_EQ(contactsWith(body, nullptr), 4);
}

TEST_F(Contacts, AtMostFourPerPair) {
    // A slab-sized box turned 45 degrees about y: the two faces overlap in an
    // octagon, eight candidate points.
    dBodyID body = box(30, 1, 30, 0, kSlabTop + 0.49, 0);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, M_PI / 4);
    dBodySetRotation(body, r);
    dContactGeom all[8];
    ASSERT_GT(dCollide(dBodyGetFirstGeom(body), slab, 8, all, sizeof(dContactGeom)), 4);
    collide();
    EXPECT_EQ(contactsWith(body, nullptr), 4);
}

TEST_F(Contacts, PairsJoinedByAnythingButContactsDoNotCollide) {
    // Two overlapping boxes well above the slab.
    dBodyID a = box(1, 1, 1, 0, 10, 0);
    dBodyID b = box(1, 1, 1, 0.5, 10, 0);
    collide();
    const int unjoined = contactsWith(a, b);
    EXPECT_GT(unjoined, 0);
    // Contact joints alone do not count as a link: a second pass adds more.
    collide();
    EXPECT_EQ(contactsWith(a, b), 2 * unjoined);
    dJointGroupEmpty(sim.getContactGroup());

    dJointID hinge = dJointCreateHinge(world(), nullptr);
    dJointAttach(hinge, a, b);
    collide();
    EXPECT_EQ(contactsWith(a, b), 0);
    EXPECT_EQ(dBodyGetNumJoints(a), 1);
}

TEST_F(Contacts, GeomsInANestedSpaceStillCollide) {
    dSpaceID inner = dSimpleSpaceCreate(space());
    dBodyID body = dBodyCreate(world());
    dGeomSetBody(dCreateBox(inner, 1, 1, 1), body);
    dBodySetPosition(body, 0, kSlabTop + 0.49, 0);
    collide();
    EXPECT_EQ(contactsWith(body, nullptr), 4);
}

TEST_F(Contacts, NoneOutliveTheStep) {
    dBodyID body = box(1, 1, 1, 0, kSlabTop + 0.49, 0);
    for (int i = 0; i < 3; ++i) {
        step(1);
        EXPECT_EQ(dBodyGetNumJoints(body), 0);
    }
    // The contacts did act: the box stands on the slab instead of falling through.
    EXPECT_GT(dBodyGetPosition(body)[1], kSlabTop);
}

TEST_F(Contacts, UnboundedFrictionStopsASlidingBox) {
    // A flat box moving sideways on the slab; without friction it would cover
    // 2 units in the 0.5 s below.
    dBodyID body = box(2, 0.2, 2, 0, kSlabTop + 0.1, 0);
    dBodySetLinearVel(body, 4, 0, 0);
    step(30);
    EXPECT_LT(std::fabs(dBodyGetPosition(body)[0]), 0.2);
}

TEST_F(Contacts, BoxLyingOnTheSlabComesToRestAndStays) {
    dBodyID body = box(1, 1, 1, 0, kSlabTop + 0.5, 0);
    int steps = 0;
    while (dBodyIsEnabled(body) && steps < 200) {
        step(1);
        ++steps;
    }
    ASSERT_FALSE(dBodyIsEnabled(body));
    const dReal* p = dBodyGetPosition(body);
    const dReal rest[3] = {p[0], p[1], p[2]};
    EXPECT_NEAR(rest[1], kSlabTop + 0.5, 0.05);
    step(100);
    EXPECT_FALSE(dBodyIsEnabled(body));
    EXPECT_EQ(p[0], rest[0]);
    EXPECT_EQ(p[1], rest[1]);
    EXPECT_EQ(p[2], rest[2]);
}

}  // namespace
}  // namespace gaitlab
