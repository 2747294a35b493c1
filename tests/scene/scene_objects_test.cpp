/*
 * Checks the box, sphere and bodiless box against the engine's own state rather than their own
 * reports alone. A table of factories lets the first two tests put each kind through the same
 * steps as a SceneObject; the rest build one kind and check its mass, lengths, motion or contacts.
 * Each test gets a new world from WorldFixture, whose slab is already in the space.
 */
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <functional>
#include <memory>

#include "scene/box_body.h"
#include "scene/sphere_body.h"
#include "scene/static_box.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

using testing::WorldFixture;

class SceneObjects : public WorldFixture {
  protected:
    std::unique_ptr<BoxBody> box(float lx, float ly, float lz) {
        return std::make_unique<BoxBody>(world(), space(), lx, ly, lz);
    }
};

struct Kind {
    const char* name;
    // Builds a new object on each call, so a test that loops over the table starts every round
    // with one nobody has moved.
    std::function<std::unique_ptr<SceneObject>(dWorldID, dSpaceID)> make;
    // True when the object has an engine body, false when it is a geom alone.
    bool dynamic;
};

const Kind kKinds[] = {
    {"box",
     [](dWorldID w, dSpaceID s) { return std::make_unique<BoxBody>(w, s, 1.0f, 2.0f, 0.5f); },
     true},
    {"static box",
     [](dWorldID, dSpaceID s) { return std::make_unique<StaticBox>(s, 1.0f, 2.0f, 0.5f); }, false},
    {"sphere", [](dWorldID w, dSpaceID s) { return std::make_unique<SphereBody>(w, s, 0.65f); },
     true},
};

TEST_F(SceneObjects, EveryKindStartsAtTheOriginAndRoundsPositionsToFloat) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<SceneObject> object = kind.make(world(), space());
        EXPECT_EQ(object->getBody() != nullptr, kind.dynamic);
        // For the static box both sides are null, so the check holds for every kind.
        EXPECT_EQ(dGeomGetBody(object->getGeom()), object->getBody());
        const Vec3d fresh = object->getPosition();
        EXPECT_EQ(fresh.x, 0.0);
        EXPECT_EQ(fresh.y, 0.0);
        EXPECT_EQ(fresh.z, 0.0);

        object->setPosition({0.1, 0.2, 0.3});
        const Vec3d p = object->getPosition();
        EXPECT_EQ(p.x, static_cast<double>(0.1f));
        EXPECT_EQ(p.y, static_cast<double>(0.2f));
        EXPECT_EQ(p.z, static_cast<double>(0.3f));
        // Shows that rounding took place: 0.1f widened to double is about 0.1000000015, not 0.1.
        EXPECT_NE(p.x, 0.1);
        // The geom follows, whether it is moved itself or through its body.
        EXPECT_EQ(dGeomGetPosition(object->getGeom())[1], static_cast<double>(0.2f));

        // Positions the engine holds in double precision are read rounded too.
        dGeomSetPosition(object->getGeom(), 0.1, 0.2, 0.3);
        // Moving a geom that has a body moves the body too, so this read sees the new place for
        // all three kinds.
        const Vec3d q = object->getPosition();
        EXPECT_EQ(q.x, static_cast<double>(0.1f));
        EXPECT_EQ(q.y, static_cast<double>(0.2f));
        EXPECT_EQ(q.z, static_cast<double>(0.3f));
    }
}

TEST_F(SceneObjects, EveryKindLeavesTheSpaceWhenDestroyed) {
    // Counted first because the fixture's slab is in the space too; the checks are on the change,
    // not on zero.
    const int before = dSpaceGetNumGeoms(space());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<SceneObject> object = kind.make(world(), space());
        EXPECT_EQ(dSpaceGetNumGeoms(space()), before + 1);
        object.reset();  // through the base class
        EXPECT_EQ(dSpaceGetNumGeoms(space()), before);
    }
}

TEST_F(SceneObjects, BodiesKeepTheDefaultUnitMassWhateverTheirSize) {
    std::unique_ptr<SceneObject> objects[] = {
        box(1, 1, 1),
        box(2, 5, 3),
        std::make_unique<SphereBody>(world(), space(), 0.65f),
    };
    for (const auto& object : objects) {
        dMass m;
        dBodyGetMass(object->getBody(), &m);
        EXPECT_EQ(m.mass, 1.0);
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(m.c[axis], 0.0);
        for (int row = 0; row < 3; ++row) {
            // The engine stores a 3 x 3 matrix as rows of four, hence the stride of 4; the fourth
            // entry is padding.
            for (int col = 0; col < 3; ++col) EXPECT_EQ(m.I[row * 4 + col], row == col ? 1.0 : 0.0);
        }
    }
}

TEST_F(SceneObjects, BoxHasItsFullEdgeLengths) {
    auto b = box(2, 5, 3);
    EXPECT_EQ(b->getLengthX(), 2.0f);
    EXPECT_EQ(b->getLengthY(), 5.0f);
    EXPECT_EQ(b->getLengthZ(), 3.0f);
    dVector3 lengths;
    dGeomBoxGetLengths(b->getGeom(), lengths);
    EXPECT_EQ(lengths[0], 2.0);
    EXPECT_EQ(lengths[1], 5.0);
    EXPECT_EQ(lengths[2], 3.0);
}

TEST_F(SceneObjects, MovingAFallingBoxKeepsItsVelocity) {
    auto b = box(1, 1, 1);
    b->setPosition({0, 50, 0});
    step(10);
    const dReal vy = dBodyGetLinearVel(b->getBody())[1];
    // Makes sure the box is really falling; with zero speed the equality below would prove
    // nothing.
    ASSERT_LT(vy, -1.0);
    b->setPosition({3, 20, 0});
    EXPECT_EQ(dBodyGetLinearVel(b->getBody())[1], vy);
    step(1);
    // It falls on from the new place: one step of v += g dt, then p += v dt.
    const dReal v1 = vy + labProgram().world.gravity * kStepSeconds;
    // The engine updates the velocity first and moves the box by the new one, so v1, not vy, gives
    // the distance. The tolerance leaves room for the start position being held as a float.
    EXPECT_NEAR(dBodyGetPosition(b->getBody())[1], 20 + v1 * kStepSeconds, 1e-4);
    EXPECT_NEAR(dBodyGetPosition(b->getBody())[0], 3, 1e-9);
}

TEST_F(SceneObjects, GetPositionReadsTheBodyNotTheCache) {
    auto b = box(1, 1, 1);
    b->setPosition({0, 10, 0});
    step(5);
    const Vec3d p = b->getPosition();
    // A position remembered from setPosition would still read 10 here.
    EXPECT_LT(p.y, 10.0);
    EXPECT_EQ(p.y, static_cast<double>(static_cast<float>(dBodyGetPosition(b->getBody())[1])));
}

TEST_F(SceneObjects, GroundSlabSpansItsLengthsAndNeverMoves) {
    StaticBox slab30(space(), 30, 1, 30);
    slab30.setPosition({0, -3, 0});
    auto falling = box(1, 1, 1);
    falling->setPosition({0, -1, 0});
    // 60 steps of 0.016 s are 0.96 s. The box's centre comes to rest at -2.0, half its edge above
    // the top face at -2.5.
    step(60);
    // The box landed on it.
    EXPECT_NEAR(falling->getPosition().y, -2.0, 0.05);

    const Vec3d p = slab30.getPosition();
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, -3.0);
    EXPECT_EQ(p.z, 0.0);
    dReal aabb[6];
    dGeomGetAABB(slab30.getGeom(), aabb);
    // Pairs of minimum and maximum for x, y and z: half of 30 either side of 0, and half of 1
    // either side of -3.
    const dReal expected[6] = {-15, 15, -3.5, -2.5, -15, 15};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(aabb[i], expected[i], 1e-9) << i;
}

TEST_F(SceneObjects, SphereIsInTheSpaceOnceWithItsRadiusRoundedToFloat) {
    SphereBody sphere(world(), space(), 0.65f);
    EXPECT_EQ(sphere.getRadius(), static_cast<double>(0.65f));
    EXPECT_NE(sphere.getRadius(), 0.65);
    EXPECT_EQ(dGeomSphereGetRadius(sphere.getGeom()), static_cast<double>(0.65f));

    EXPECT_TRUE(dSpaceQuery(space(), sphere.getGeom()));
    // Membership alone would not show a geom listed twice, so the entries are counted as well.
    int copies = 0;
    for (int i = 0; i < dSpaceGetNumGeoms(space()); ++i) {
        if (dSpaceGetGeom(space(), i) == sphere.getGeom()) ++copies;
    }
    EXPECT_EQ(copies, 1);

    // So the collision pass finds it: dropped onto the slab, it stays on top.
    sphere.setPosition({0, 0, 0});
    step(100);
    // Resting height of the centre: -2.5 + 0.65 = -1.85, with 0.05 allowed for settling and
    // contact depth.
    EXPECT_NEAR(sphere.getPosition().y, kSlabTop + 0.65, 0.05);
}

}  // namespace
}  // namespace gaitlab
