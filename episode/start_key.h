#pragma once

#include <cstdint>

namespace gaitlab {

// Which start of which generation of which run: the figure's spot and its
// initial velocities are a hash of these three, so any process builds the
// same start.
struct StartKey {
    std::uint64_t runSeed;
    std::int64_t generation;
    std::int64_t start;
};

}  // namespace gaitlab
