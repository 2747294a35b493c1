#pragma once

#include <vector>

namespace gaitlab {

// What a figure covers of the ground, seen from above: a rectangle in x and z.
struct Footprint {
    double minX, minZ, maxX, maxZ;
};

// Where a new figure is put down on the ground, in x and z.
struct GroundSpot {
    double x, z;
};

// Figures dropped this close would touch as they land.
inline constexpr double kFootprintGap = 0.5;
// Spots are sought this many units from where they are wanted at most.
inline constexpr int kFarthestSearch = 64;

// The spot nearest `near`, on the grid of whole units through it, at which a
// figure covering `shape` (with its spot at 0, 0) keeps at least `gap` from
// every footprint `taken`. Of spots as near, the one across the walk (least
// change of z) comes first, so that a figure is not put down in another's
// path; then the lower x, then the lower z. Should nothing within
// kFarthestSearch be free, the spot just past the taken footprints' +x edge,
// level with `near`.
GroundSpot freeSpot(const Footprint& shape, const std::vector<Footprint>& taken, GroundSpot near,
                    double gap = kFootprintGap);

}  // namespace gaitlab
