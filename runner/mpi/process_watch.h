#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runner/pipe_io.h"

namespace gaitlab {

// A process as any other process of a job can name it. Two processes see
// each other's ids only when `machine` matches: the same boot of the same
// kernel and the same pid namespace (host names repeat across containers).
struct ProcessIdentity {
    std::string host;
    std::string machine;
    long pid = 0;
};

ProcessIdentity thisProcess();

// Watches the processes of a list that run where this one does and tells
// when one of them has ended; the others cannot be seen from here. Uses
// pidfds, which also notice processes that are not this one's children and
// never mistake a recycled id for the process that had it.
class ProcessWatch {
  public:
    ProcessWatch() = default;
    explicit ProcessWatch(const std::vector<ProcessIdentity>& processes);

    bool watches(std::size_t index) const { return index < fds.size() && fds[index].valid(); }

    // Sleeps up to `timeout`, less when a watched process ends or a signal
    // arrives; returns the index of a watched process that has ended.
    std::optional<std::size_t> wait(std::chrono::microseconds timeout) const;

  private:
    std::vector<UniqueFd> fds;  // by index in the list; empty where not watched
    // A process that had already ended when the watch began.
    std::optional<std::size_t> endedBefore;
};

}  // namespace gaitlab
