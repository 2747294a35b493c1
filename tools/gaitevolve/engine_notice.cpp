/*
 * Turns a tally of failed solves into a single stderr line, where the caller's prefix goes in
 * verbatim and so brings its own separator.
 */
#include "engine_notice.h"

#include <cstdio>

namespace gaitlab {

void noteEngineMessages(const EngineMessageTally& tally, const std::string& where) {
    if (tally.gaveUp == 0) return;
    std::fprintf(stderr,
                 "gaitevolve: %sthe physics engine's solver gave up in %lld of %lld episodes, "
                 "each scored invalid (%s); see docs/robustness.md\n",
                 where.c_str(), tally.gaveUp, tally.scored, tally.first.c_str());
}

}  // namespace gaitlab
