#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/job_runner.h"
#include "runner/pipe_io.h"

namespace gaitlab {

// Runs jobs in forked worker processes, one job per worker at a time, each
// idle worker taking the next job as soon as it is free. Processes rather
// than threads because ODE's collision code is not thread-safe in this build.
//
// Construct the pool while the process is still single-threaded: workers are
// forked at construction (and again to replace a dead one) and start with a
// copy of the parent's memory, the work function included.
//
// A worker that dies is reaped and replaced, and its job is run again. A job
// on which workers die kMaxDeathsPerJob times, or on which the work function
// throws, makes run() throw JobError naming the job and the cause. run()
// lets the jobs already handed out finish before it throws, so the pool stays
// usable: the next run() starts with every worker idle and alive.
//
// Workers ignore SIGINT, SIGTERM and SIGHUP; the parent decides what a
// Ctrl-C, a kill or a closed terminal means. Writing to a dead worker never
// raises SIGPIPE in the parent.
//
// The work function runs in a worker and must leave by returning or
// throwing: exit() there would run the parent's atexit handlers. A job that
// never returns (a worker stopped with SIGSTOP, or caught in a loop) holds
// run() until its time limit, if one is set (limitJobTime): then its worker
// is killed and replaced and the job runs again, counting as a death.
class WorkerPool : public JobRunner {
  public:
    static constexpr int kMaxDeathsPerJob = 3;
    // Jobs and results are far smaller; a larger length can only come from a
    // corrupted stream.
    static constexpr std::size_t kDefaultMaxMessageBytes = std::size_t{256} << 20;

    // Throws std::invalid_argument for fewer than one worker and
    // std::system_error when a pipe or a fork fails.
    WorkerPool(int workers, WorkFunction work,
               std::size_t maxMessageBytes = kDefaultMaxMessageBytes);
    // Closes every worker's pipes and reaps every worker.
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Throws std::invalid_argument, before anything is run, for a job longer
    // than the message limit; a result longer than it fails its job.
    std::vector<std::string> run(const std::vector<std::string>& jobs) override;
    int workerCount() const override { return static_cast<int>(workers.size()); }

    // A job held longer than `limit` without an answer has its worker killed
    // and replaced, and runs again; `notice` gets one line saying so.
    void limitJobTime(std::chrono::milliseconds limit,
                      std::function<void(const std::string&)> notice);
    // Asked at least every kStopCheck while a batch runs: once it says so,
    // run() throws BatchStopped at once, leaving the jobs under way to be
    // killed with their workers (by the next run() or the destructor).
    void stopWhen(std::function<bool()> requested) { stopRequested = std::move(requested); }
    static constexpr std::chrono::milliseconds kStopCheck{100};
    // How long a worker told to leave may take before it is killed.
    static constexpr std::chrono::milliseconds kLeaveTime{200};

  private:
    using Clock = std::chrono::steady_clock;

    struct Worker {
        pid_t pid = -1;
        UniqueFd jobs;     // the parent's write end
        UniqueFd results;  // the parent's read end
        std::optional<std::size_t> job;
        Clock::time_point given;  // when it was handed `job`
    };

    // One batch's progress; lives only for one run() call.
    struct Batch;

    void spawn(Worker& worker);
    [[noreturn]] void serve(int jobFd, int resultFd) const;
    // Closes the worker's pipes and reaps it, killing it first when it may
    // still be running. Returns how it ended, in words.
    std::string retire(Worker& worker, bool kill);
    void dispatch(Batch& batch);
    void collect(Batch& batch);
    void readReply(Batch& batch, Worker& worker);
    void workerDied(Batch& batch, Worker& worker, const std::string& how);

    void killHeldTooLong(Batch& batch);

    WorkFunction work;
    std::size_t maxMessageBytes;
    std::vector<Worker> workers;
    std::optional<std::chrono::milliseconds> jobTimeLimit;
    std::function<void(const std::string&)> timeNotice;
    std::function<bool()> stopRequested;
};

}  // namespace gaitlab
