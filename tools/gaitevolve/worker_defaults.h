#pragma once

#include <chrono>

namespace gaitlab {

// One forked worker per online core.
int defaultWorkers();

// A job far longer than any episode of `seconds` could take: a worker that
// held it so long is stopped or stuck.
std::chrono::milliseconds jobTimeLimitFor(double seconds);

}  // namespace gaitlab
