// The slab a crowd stands on: a box pressed more than half way into the thin
// slab comes out through its bottom, as the engine pushes boxes apart the way
// they overlap least; the deep slab pushes it back up, and is drawn as ever.
#include <gtest/gtest.h>

#include "app/scene_setup.h"
#include "humanoid/program_definition.h"
#include "physics/sim_world.h"
#include "scene/box_body.h"
#include "support/recording_renderer.h"

namespace gaitlab {
namespace {

TEST(GroundSlab, ABoxPressedPastTheThinSlabsMiddleGoesThroughButNotThroughTheDeepOne) {
    const dReal top = kSlabPosition.y + kSlabLengths[1] / 2.0;  // -2.5
    const struct {
        SlabKind kind;
        dReal depth;  // of the unit box's centre under the top, at rest in the slab
        bool through;
    } cases[] = {
        {SlabKind::Thin, 0.3, false},  // above the thin slab's middle: pushed up
        {SlabKind::Thin, 0.7, true},   // below it: pushed down and out
        {SlabKind::Deep, 0.3, false}, {SlabKind::Deep, 0.7, false},
        {SlabKind::Deep, 3.0, false},  // far into it, still above the deep box's middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kSlabNames.name(c.kind)) + " " + std::to_string(c.depth));
        SimWorld world(labProgram().world);
        const auto slab = makeGroundSlab(world, c.kind);
        BoxBody box(world.getWorld(), world.getSpace(), 1, 1, 1);
        box.setPosition(Vec3d{2, top - c.depth, 3});
        for (int i = 0; i < 120; ++i) world.stepBy(1.0 / 60);
        const dReal y = dBodyGetPosition(box.getBody())[1];
        if (c.through) {
            EXPECT_LT(y, top - kSlabLengths[1] - 0.5);  // wholly under the slab
        } else {
            EXPECT_GT(y, top);  // pushed out upwards (hard, from deep in)
        }
    }
}

TEST(GroundSlab, TheDeepSlabIsDrawnAsTheThinOne) {
    SimWorld thinWorld(labProgram().world), deepWorld(labProgram().world);
    const auto thin = makeGroundSlab(thinWorld, SlabKind::Thin);
    const auto deep = makeGroundSlab(deepWorld, SlabKind::Deep);
    testing::RecordingRenderer a, b;
    thin->draw(a);
    deep->draw(b);
    ASSERT_EQ(a.calls.size(), b.calls.size());
    for (std::size_t i = 0; i < a.calls.size(); ++i) {
        EXPECT_EQ(a.calls[i].kind, b.calls[i].kind);
        EXPECT_EQ(a.calls[i].position, b.calls[i].position);
        EXPECT_EQ(a.calls[i].size, b.calls[i].size);
        EXPECT_EQ(a.calls[i].colour, b.calls[i].colour);
    }
}

}  // namespace
}  // namespace gaitlab
