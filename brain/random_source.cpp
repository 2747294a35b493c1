#include "brain/random_source.h"

namespace gaitlab {

namespace {
std::uint32_t gState = 1;  // unsigned, so the update wraps modulo 2^32 by definition
}

int nextRandom() {
    gState = gState * 214013u + 2531011u;
    return static_cast<int>((gState >> 16) & 0x7fffu);
}

void resetRandom(std::uint32_t state) { gState = state; }

std::uint32_t randomState() { return gState; }

}  // namespace gaitlab
