#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "evolve/evolution.h"

namespace gaitlab {

// The memory this machine can give a new process now (MemAvailable), if
// it says.
std::optional<std::uint64_t> availableMemory();

// "1.2 GB", "340 MB": how a person reads a size.
std::string writtenBytes(std::uint64_t bytes);

// Refuses, before anything is written, a run whose first generation needs
// more memory than the machine has (UsageError naming both): it would
// otherwise be killed, or thrash, after its directory exists.
void refuseUnfitting(const RunSettings& settings);

// One line on standard error when more forked workers are asked for than
// the machine has cores: the extra processes only share the same cores,
// each holding a world and a copy of the job stream.
void warnAboutWorkers(int forked, bool quiet);

}  // namespace gaitlab
