#pragma once

#include <ode/ode.h>

#include <memory>
#include <vector>

#include "humanoid/body_definition.h"
#include "humanoid/joint_kinds.h"
#include "scene/box_body.h"
#include "scene/scene_object.h"
#include "scene/sphere_body.h"

namespace gaitlab {

// The ground every figure stands on: the lab slab's top face, and the plane
// of every episode.
inline constexpr double kGroundHeight = -2.5;
// A foot touches the ground while its lowest point is this close to it.
inline constexpr double kFootTouching = 0.02;

// The engine's side of a built figure, by the definition's indices: what
// building makes, what the figure owns, and what its senses, its channels
// and its checks read. The engine holds pointers into `feedback`, so a
// figure's parts are moved whole or not at all.
struct FigureParts {
    // Boxes and spheres.
    std::vector<std::unique_ptr<SceneObject>> segments;
    // The segment whose body each segment rides on: itself, unless a fixed
    // joint makes it part of its parent.
    std::vector<int> carriers;
    // The engine's rigid bodies, each once, in the order of the segments
    // that own them: segments joined by fixed joints share one.
    std::vector<dBodyID> bodies;
    std::vector<EngineJoint> joints;
    // What each joint under target control pushed in the last step, and
    // which entry each joint fills (-1: none). Never grows once built.
    std::vector<dJointFeedback> feedback;
    std::vector<int> feedbackOf;

    bool rides(int segment) const { return carriers[segment] != segment; }
};

// A box segment (a foot); throws std::invalid_argument for a sphere.
const BoxBody& boxOf(const BodyDefinition& body, const FigureParts& parts, int segment);

// Height of a box's lowest corner, however it is turned.
double lowestCorner(const BoxBody& box);
// How low a segment of this definition reaches, and how high: as high over
// its centre as its lowest point lies under it.
double lowestPoint(const SegmentDefinition& definition, const SceneObject& segment);
double highestPoint(const SegmentDefinition& definition, const SceneObject& segment);
// Whether a segment whose lowest point is at this height touches the ground.
inline bool touchesGround(double lowest) { return lowest < kGroundHeight + kFootTouching; }

}  // namespace gaitlab
