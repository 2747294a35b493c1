#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "humanoid/body_definition.h"

namespace gaitlab {

// Where a mirrored body's network finds each input and drives each output
// in the mirrored half of its gait: value i is `sign[i]` times value
// `from[i]` of the unmirrored ones. A clock maps onto itself; the figure reads
// it half a turn of the mirror late instead.
struct MirrorMap {
    std::vector<int> inputFrom;
    std::vector<float> inputSign;
    std::vector<int> outputFrom;
    std::vector<float> outputSign;
};

// A sense or channel whose mirror image the body lacks or drives otherwise.
struct MirrorMismatch : std::invalid_argument {
    enum class In { Senses, Channels };
    MirrorMismatch(In in, std::size_t index, const std::string& what)
        : std::invalid_argument(what), in(in), index(index) {}
    In in;
    std::size_t index;
};

// The map for the body's mirror, senses and channels. Throws MirrorMismatch.
MirrorMap mirrorMap(const BodyDefinition& body, const MirrorDefinition& mirror);
// The same check for another list of senses (a sense set the body may read).
void checkMirroredSenses(const BodyDefinition& body, const MirrorDefinition& mirror,
                         const std::vector<SenseDefinition>& senses);

}  // namespace gaitlab
