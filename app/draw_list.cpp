/*
 * Records renderer calls as plain values and later issues them again in the same order. Each draw
 * method appends one record, copying the rotation because the pose only points at it, and replay
 * rebuilds a pose from each record. Material changes sit in the same sequence as the shapes, so
 * each shape is replayed under the material it was drawn with.
 */
#include "app/draw_list.h"

#include <algorithm>

namespace gaitlab {

namespace {
// Three rows of three; the fourth of each row is padding that ODE leaves
// unset in a geom's pose, so the copy's stays 0.
std::array<dReal, 12> copied(const dReal* rotation) {
    std::array<dReal, 12> copy{};
    if (!rotation) return copy;
    for (int row = 0; row < 3; ++row) {
        // Row 1, for example, copies elements 4 to 6 and skips 7, so unset padding never reaches
        // the comparison of two lists.
        std::copy(rotation + 4 * row, rotation + 4 * row + 3, copy.begin() + 4 * row);
    }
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
    // A missing rotation is kept as a flag, since its copy is all zeros and would not serve as a
    // matrix.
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
        // The pose borrows the record's own array, so its rotation pointer is good only while the
        // list is left unchanged.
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
