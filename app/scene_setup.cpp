#include "app/scene_setup.h"

namespace gaitlab {

std::unique_ptr<StaticBox> makeGroundSlab(SimWorld& world) {
    auto slab = std::make_unique<StaticBox>(world.getSpace(), kSlabLengths[0], kSlabLengths[1],
                                            kSlabLengths[2]);
    slab->setPosition(kSlabPosition);
    return slab;
}

}  // namespace gaitlab
