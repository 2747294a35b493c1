#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "names/name_table.h"
#include "physics/sim_world.h"
#include "scene/static_box.h"

namespace gaitlab {

// The ground slab both programs stand on: 30 x 1 x 30, top face at y = -2.5.
inline constexpr float kSlabLengths[3] = {30.0f, 1.0f, 30.0f};
inline constexpr Vec3d kSlabPosition{0.0, -3.0, 0.0};

// What the slab collides as. The engine pushes a box out of another along
// the way it overlaps least, so a segment pressed more than half way into
// the thin slab by a pile-up above it is pushed out through the bottom; a
// deep slab pushes it back up, whatever presses on it.
enum class SlabKind { Thin, Deep };
inline constexpr auto kSlabNames = nameTable<SlabKind>(
    "slab", {{SlabKind::Thin, "thin", "collides as drawn, 1 unit deep"},
             {SlabKind::Deep, "deep",
              "collides as a box 10 units deep under the same top, so that a pile-up cannot "
              "press figures through it; drawn as ever"}});
inline constexpr float kDeepSlabDepth = 10.0f;

// The slab as drawn, whose geom is the thin slab's; a deep slab leaves that
// geom out of collision and collides through a deeper box of its own.
class GroundSlab : public StaticBox {
  public:
    GroundSlab(SimWorld& world, SlabKind kind);
    ~GroundSlab() override;

  private:
    dGeomID deep = nullptr;
};

std::unique_ptr<StaticBox> makeGroundSlab(SimWorld& world, SlabKind kind = SlabKind::Thin);

// The one line a program leaves as its world goes, should the engine's
// solver have given up in its steps: how often and what it said first, in
// place of the engine's own line each time. Nothing otherwise.
void noteEngineMessages(std::ostream& notices, const std::string& program, const SimWorld& world);

}  // namespace gaitlab
