/*
 * Works out how high and how low box and sphere segments reach, from the engine's geom poses
 * rather than the bodies', so a segment fused onto another's body is measured where it lies.
 */
#include "humanoid/figure_parts.h"

#include <cmath>
#include <stdexcept>

namespace gaitlab {

// The definition's shape is checked first because the static_cast verifies nothing; `segment`
// itself must be a valid index.
const BoxBody& boxOf(const BodyDefinition& body, const FigureParts& parts, int segment) {
    if (body.segments[segment].shape != SegmentShape::Box) {
        throw std::invalid_argument("segment '" + body.segments[segment].name + "' is no box");
    }
    return static_cast<const BoxBody&>(*parts.segments[segment]);
}

double lowestCorner(const BoxBody& box) {
    const dReal* p = dGeomGetPosition(box.getGeom());
    const dReal* r = dGeomGetRotation(box.getGeom());
    const double h[3] = {box.getLengthX() / 2.0, box.getLengthY() / 2.0, box.getLengthZ() / 2.0};
    // ODE keeps rows of four: row 1 says how far each local axis reaches in y.
    return p[1] - (std::fabs(r[4]) * h[0] + std::fabs(r[5]) * h[1] + std::fabs(r[6]) * h[2]);
}

double lowestPoint(const SegmentDefinition& definition, const SceneObject& segment) {
    if (definition.shape == SegmentShape::Box) {
        return lowestCorner(static_cast<const BoxBody&>(segment));
    }
    const auto& sphere = static_cast<const SphereBody&>(segment);
    return dGeomGetPosition(sphere.getGeom())[1] - sphere.getRadius();
}

double highestPoint(const SegmentDefinition& definition, const SceneObject& segment) {
    const double centre = dGeomGetPosition(segment.getGeom())[1];
    return 2 * centre - lowestPoint(definition, segment);
}

}  // namespace gaitlab
