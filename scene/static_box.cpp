/*
 * Manages a box geom that has no body, so its place is read from the geom at every draw.
 */
#include "scene/static_box.h"

namespace gaitlab {

StaticBox::StaticBox(dSpaceID space, float lx_, float ly_, float lz_) : BoxLengths(lx_, ly_, lz_) {
    geom = dCreateBox(space, lx, ly, lz);
    dGeomSetBody(geom, nullptr);
}

StaticBox::~StaticBox() { dGeomDestroy(geom); }

void StaticBox::draw(Renderer& renderer) {
    static constexpr Colour kGrey{0.5f, 0.5f, 0.5f, 1.0f};
    renderer.setMaterial(kGrey);
    const dReal* p = dGeomGetPosition(geom);
    // Cached here directly, because refreshFromBody() would ask for the position of a body this
    // object lacks.
    position = Vec3d{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    renderer.drawBox(DrawPose{{static_cast<float>(position.x), static_cast<float>(position.y),
                               static_cast<float>(position.z)},
                              nullptr},
                     lx, ly, lz);
}

}  // namespace gaitlab
