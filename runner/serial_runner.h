#pragma once

#include <string>
#include <vector>

#include "runner/job_runner.h"

namespace gaitlab {

// Runs every job in this process, one after the other: the reference the
// parallel runners are compared with, and the one to use under a debugger.
class SerialRunner : public JobRunner {
  public:
    explicit SerialRunner(WorkFunction work);

    std::vector<std::string> run(const std::vector<std::string>& jobs) override;
    int workerCount() const override { return 1; }

    // Asked between jobs: once it says so, run() throws BatchStopped.
    void stopWhen(std::function<bool()> requested) { stopRequested = std::move(requested); }

  private:
    WorkFunction work;
    std::function<bool()> stopRequested;
};

}  // namespace gaitlab
