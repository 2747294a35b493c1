#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gaitlab {

// Turns one job into its result. Both are opaque byte strings, so the same
// function can run in this process, in a forked worker or on another host.
using WorkFunction = std::function<std::string(const std::string& job)>;

// A job that could not be turned into a result: the work function threw, or
// the job kept killing the process that ran it.
class JobError : public std::runtime_error {
  public:
    JobError(std::size_t job, const std::string& message)
        : std::runtime_error(message), jobIndex(job) {}

    std::size_t job() const { return jobIndex; }

  private:
    std::size_t jobIndex;
};

// A runner whose workers are gone for good (an MPI rank died, and MPI cannot
// start another in its place) or that was told to give up: the batch cannot
// finish and the runner is of no further use. The message says what was lost.
class WorkersLost : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A batch given up because the runner was asked to stop (stopWhen): its
// results are lost, and the runner can be used for another batch.
class BatchStopped : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs a batch of jobs and hands back one result per job, in job order
// whatever order they finished in.
class JobRunner {
  public:
    virtual ~JobRunner() = default;

    // Throws JobError for the first failure it sees; no results are returned
    // then, and the runner can be used for another batch. Throws WorkersLost
    // when it cannot go on at all.
    virtual std::vector<std::string> run(const std::vector<std::string>& jobs) = 0;

    virtual int workerCount() const = 0;

    // Seconds the workers have held jobs, summed over the workers, since
    // the runner was made: against the wall time and workerCount(), how busy
    // the batches kept them, and so what waiting for the last job of each
    // costs. A job is held from when it is handed out until its answer is in.
    double busySeconds() const { return busy; }

  protected:
    void addBusy(double seconds) { busy += seconds; }

  private:
    double busy = 0;
};

}  // namespace gaitlab
