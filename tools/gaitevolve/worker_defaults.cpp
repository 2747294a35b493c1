#include "worker_defaults.h"

#include <unistd.h>

namespace gaitlab {

int defaultWorkers() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// Episodes run at about 1000 simulated seconds a second on one core
// (docs/performance.md); this allows 2000 times slower, and a minute more.
std::chrono::milliseconds jobTimeLimitFor(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>((60 + 2 * seconds) * 1000));
}

}  // namespace gaitlab
