#include "app/lab/free_spot.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace gaitlab {

namespace {

bool clear(const Footprint& a, const Footprint& b, double gap) {
    return a.maxX + gap <= b.minX || b.maxX + gap <= a.minX || a.maxZ + gap <= b.minZ ||
           b.maxZ + gap <= a.minZ;
}

Footprint movedBy(const Footprint& f, double dx, double dz) {
    return {f.minX + dx, f.minZ + dz, f.maxX + dx, f.maxZ + dz};
}

}  // namespace

GroundSpot freeSpot(const Footprint& shape, const std::vector<Footprint>& taken, GroundSpot near,
                    double gap) {
    const auto fits = [&](GroundSpot spot) {
        const Footprint placed = movedBy(shape, spot.x, spot.z);
        return std::all_of(taken.begin(), taken.end(),
                           [&](const Footprint& f) { return clear(placed, f, gap); });
    };
    // Discs of growing radius, so that a crowd of a few costs a few tries;
    // each disc's spots nearest first, those of the disc before tried again.
    for (int radius = 1; radius <= kFarthestSearch; radius *= 2) {
        std::vector<std::tuple<double, int, int, int>> spots;  // distance, |dz|, dx, dz
        for (int dx = -radius; dx <= radius; ++dx) {
            for (int dz = -radius; dz <= radius; ++dz) {
                const double distance = std::hypot(dx, dz);
                if (distance <= radius) spots.emplace_back(distance, std::abs(dz), dx, dz);
            }
        }
        std::sort(spots.begin(), spots.end());
        for (const auto& [distance, across, dx, dz] : spots) {
            const GroundSpot spot{near.x + dx, near.z + dz};
            if (fits(spot)) return spot;
        }
    }
    // A crowd packed that far out: just past its edge in +x, which nothing
    // reaches.
    double edge = near.x;
    for (const Footprint& f : taken) edge = std::max(edge, f.maxX);
    return GroundSpot{std::ceil(edge + gap - shape.minX), near.z};
}

}  // namespace gaitlab
