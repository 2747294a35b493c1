#pragma once

#include <memory>

#include "physics/sim_world.h"
#include "scene/static_box.h"

namespace gaitlab {

// The ground slab both programs stand on: 30 x 1 x 30, top face at y = -2.5.
inline constexpr float kSlabLengths[3] = {30.0f, 1.0f, 30.0f};
inline constexpr Vec3d kSlabPosition{0.0, -3.0, 0.0};

std::unique_ptr<StaticBox> makeGroundSlab(SimWorld& world);

}  // namespace gaitlab
