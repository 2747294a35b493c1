#pragma once

// The readers of a run directory's own files as fuzz targets: each takes
// any bytes, reads them as the tool does, and may refuse them with the
// reader's one-line error and nothing else. Anything else escaping, a crash,
// a read out of bounds or an allocation beyond what the bytes can justify is
// a bug the sanitizers or the fuzzer report. Built into a seeded, bounded
// GoogleTest run everywhere, and into libFuzzer programs when the compiler
// has libFuzzer (clang).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gaitlab::fuzz {

// The checkpoint reader with a run's settings, then the optimiser state it
// holds, read back into an evolution as resume does.
int checkpoint(const std::uint8_t* data, std::size_t size);
// Valid checkpoints: of CMA-ES and GA runs, before and after generations.
std::vector<std::string> checkpointSeeds();

// run.json as resume and eval read it.
int runJson(const std::uint8_t* data, std::size_t size);
// Valid run.json texts: built-in bodies and a body file, both algorithms,
// an initial network, hidden layers of one's own.
std::vector<std::string> runJsonSeeds();

}  // namespace gaitlab::fuzz
