#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runner/job_runner.h"
#include "runner/mpi/mpi_session.h"
#include "runner/mpi/process_watch.h"
#include "runner/serial_runner.h"

namespace gaitlab {

// Runs jobs on the other ranks of an MPI job, from rank 0, each job going to
// whichever rank is free first (episodes end early when a figure falls, so a
// fixed share per rank would leave ranks idle). While plenty of jobs wait, a
// rank also holds the next one queued, so that it never idles between jobs.
// Alone in its job, rank 0 runs the jobs itself.
//
// A work function that throws on a rank makes run() throw JobError once the
// jobs handed out have come back, as the worker pool does. A rank that dies
// cannot be replaced: MPI gives no way to, and mpirun ends every rank soon
// after. run() throws WorkersLost naming the rank when the rank ran on this
// machine (it is watched), and when `terminated` says so (mpirun ends ranks
// with SIGTERM, which is how the death of a rank elsewhere shows here).
class MpiRunner : public JobRunner {
  public:
    // Rank 0 only; the other ranks run serveJobs() (mpi_worker.h).
    MpiRunner(const MpiSession& session, WorkFunction work,
              std::function<bool()> terminated = nullptr);

    // Throws std::invalid_argument, before anything is run, for a job longer
    // than an MPI message can be (2 GB).
    std::vector<std::string> run(const std::vector<std::string>& jobs) override;
    // The ranks that score, or 1 when rank 0 scores alone.
    int workerCount() const override;

  private:
    struct Batch;

    // Throws WorkersLost when a watched rank has ended or `terminated` says so;
    // otherwise sleeps up to `pause`.
    void pauseOrGiveUp(std::chrono::microseconds pause) const;
    void dispatch(Batch& batch);
    // Takes one reply if one has come; false when none had.
    bool collect(Batch& batch);

    const MpiSession& session;
    SerialRunner inProcess;
    std::function<bool()> terminated;
    ProcessWatch watch;
};

}  // namespace gaitlab
