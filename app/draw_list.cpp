#include "app/draw_list.h"

#include <algorithm>

namespace gaitlab {

namespace {
std::array<dReal, 12> copied(const dReal* rotation) {
    std::array<dReal, 12> copy{};
    if (rotation) std::copy(rotation, rotation + 12, copy.begin());
    return copy;
}
}  // namespace

void DrawList::setMaterial(const Colour& colour) {
    calls.push_back(Call{.kind = Kind::Material,
                         .rotated = false,
                         .colour = colour,
                         .position = {},
                         .lengths = {},
                         .radius = 0,
                         .rotation = {}});
}

void DrawList::drawBox(const DrawPose& pose, float lx, float ly, float lz) {
    calls.push_back(Call{.kind = Kind::Box,
                         .rotated = pose.rotation != nullptr,
                         .colour = {},
                         .position = pose.position,
                         .lengths = {lx, ly, lz},
                         .radius = 0,
                         .rotation = copied(pose.rotation)});
}

void DrawList::drawSphere(const DrawPose& pose, double radius) {
    calls.push_back(Call{.kind = Kind::Sphere,
                         .rotated = pose.rotation != nullptr,
                         .colour = {},
                         .position = pose.position,
                         .lengths = {},
                         .radius = radius,
                         .rotation = copied(pose.rotation)});
}

void DrawList::replay(Renderer& renderer) const {
    for (const Call& call : calls) {
        const DrawPose pose{call.position, call.rotated ? call.rotation.data() : nullptr};
        switch (call.kind) {
            case Kind::Material:
                renderer.setMaterial(call.colour);
                break;
            case Kind::Box:
                renderer.drawBox(pose, call.lengths[0], call.lengths[1], call.lengths[2]);
                break;
            case Kind::Sphere:
                renderer.drawSphere(pose, call.radius);
                break;
        }
    }
}

}  // namespace gaitlab
