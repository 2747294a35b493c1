#pragma once

#include <string>

#include "episode/episode.h"

namespace gaitlab {

// The one line on standard error that tells of episodes the engine's
// messages made invalid, with the first thing it said; nothing when there
// were none. `where` begins the line ("generation 4: ").
void noteEngineMessages(const EngineMessageTally& tally, const std::string& where = "");

}  // namespace gaitlab
