#pragma once

#include <cstddef>

#include "physics/engine_errors.h"

namespace gaitlab {

// What a body file may hold, one row per kind of value. A body file may
// come from anyone, so every number the engine is handed is bounded where
// its arithmetic stays finite and its own checks hold (a quaternion whose
// squared length overflowed "normalised" to zeros, and the engine failed
// on it as the figure was built), and every count where reading, building
// and stepping the figure stay cheap. Each bound lies far beyond any figure
// made to walk: the built-in bodies' values are in brackets.
// docs/bodies.md lists the same.
struct BodyRange {
    double low, high;
};

// The whole file, read before any of it is checked [7 KiB].
inline constexpr std::size_t kMaxBodyFileBytes = std::size_t{1} << 20;

// A network reads and drives a figure whole, so a figure is tens of parts
// [10 segments]. Fifty times that reads in about 5 ms, and the reader's
// work per segment does not grow with their number, so a file of 10,000
// is refused in what it costs to parse. Every segment but the root hangs
// from one joint.
inline constexpr std::size_t kMostSegments = 500;
inline constexpr std::size_t kMostJoints = kMostSegments - 1;
// Per list [17 senses, 10 channels]: even at two values a sense, a
// network's inputs and outputs fit a layer of 4096 (brain/network_shape.h).
inline constexpr std::size_t kMostSenses = 1000;
inline constexpr std::size_t kMostChannels = 1000;
inline constexpr std::size_t kMostSenseSets = 64;  // [2]

// Units: a quarter metre, seconds, the engine's unit mass.
inline constexpr BodyRange kLengthRange{0.001, 1000};  // sizes and radii [0.3 to 3.2]
inline constexpr BodyRange kPlaceRange{-1000, 1000};   // centres, the ground [within 6.1]
inline constexpr double kFarthestAnchor = 10;          // in half sizes [1]
inline constexpr BodyRange kMassRange{0.0001, 1e6};    // a segment's [0.63 to 2.2]
// Between a joint's two segments [3.3]. The solver shares a joint's
// correction between its bodies by their masses; measured, it already
// loses the sound body's knee within 0.1 s when the shin weighs a
// thousandth of the thigh.
inline constexpr double kMostMassRatio = 1e4;
inline constexpr double kMostTorque = 1e6;     // per unit of output, and a hold's [40 to 5000]
inline constexpr double kMostGain = 1e4;       // motor speed per radian off [20]
inline constexpr double kMostGravity = 1000;   // either way along y [39.24]
inline constexpr double kMostCfm = 1;          // [1e-5 to 0.01]
inline constexpr double kMostFriction = 1000;  // short of "infinite" [1]
// The runaway speed, past which the engine soon fails: speed limits and
// bounces [0.1 to 400].
inline constexpr double kMostSpeed = RunawayBounds{}.speed;
inline constexpr double kMostDrift = kPlaceRange.high;  // [0.75, 1.5]
inline constexpr BodyRange kScaleRange{0.001, 1000};    // a sense's divisor [1 to 5]
// Axes and turns are normalised on reading: each part at most this large,
// so that their squared lengths stay finite [1].
inline constexpr double kLargestDirectionPart = 1e6;

}  // namespace gaitlab
