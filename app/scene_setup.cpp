/*
 * Builds the ground a world's figures stand on, one drawn slab with a choice of two collision
 * shapes, and writes the closing line on solver failures from what the world collected.
 */
#include "app/scene_setup.h"

namespace gaitlab {

GroundSlab::GroundSlab(SimWorld& world, SlabKind kind)
    : StaticBox(world.getSpace(), kSlabLengths[0], kSlabLengths[1], kSlabLengths[2]) {
    setPosition(kSlabPosition);
    if (kind != SlabKind::Deep) return;
    dGeomDisable(geom);
    deep = dCreateBox(world.getSpace(), kSlabLengths[0], kDeepSlabDepth, kSlabLengths[2]);
    // Both boxes share a top face: -3 + 1/2 gives -2.5, so the 10 deep box is centred at -7.5.
    const dReal top = kSlabPosition.y + kSlabLengths[1] / 2.0;
    dGeomSetPosition(deep, kSlabPosition.x, top - kDeepSlabDepth / 2.0, kSlabPosition.z);
}

GroundSlab::~GroundSlab() {
    // Still null for a thin slab.
    if (deep) dGeomDestroy(deep);
}

std::unique_ptr<StaticBox> makeGroundSlab(SimWorld& world, SlabKind kind) {
    return std::make_unique<GroundSlab>(world, kind);
}

void noteEngineMessages(std::ostream& notices, const std::string& program, const SimWorld& world) {
    const EngineMessages messages = world.engineMessages();
    if (messages.count == 0) return;
    notices << program << ": the physics engine's solver gave up " << messages.count << " times in "
            << world.stepCount() << " steps (the first: " << messages.first
            << "); see docs/robustness.md" << std::endl;
}

}  // namespace gaitlab
