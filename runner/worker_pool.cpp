#include "runner/worker_pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gaitlab {

namespace {

enum FrameKind : std::uint8_t { kJob = 1, kResult = 2, kFailure = 3 };

// A worker whose pipe to the parent broke leaves with this status; a clean
// end of the job stream gives 0.
constexpr int kBrokenStreamExit = 1;

void flushOutput() {
    std::fflush(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
}

// The worker leaves without the parent's atexit handlers and destructors;
// only what it printed itself is still in its stdio buffers.
[[noreturn]] void leave(int status) {
    flushOutput();
    ::_exit(status);
}

std::string describeWaitStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* abbreviation = sigabbrev_np(signal);
        const std::string name =
            abbreviation ? std::string("SIG") + abbreviation : std::to_string(signal);
        return "was killed by signal " + name + " (" + strsignal(signal) + ")" +
               (WCOREDUMP(status) ? ", core dumped" : "");
    }
    return "ended with wait status " + std::to_string(status);
}

std::string sizeOverLimit(const char* what, std::size_t bytes, std::size_t limit) {
    return std::string(what) + " of " + std::to_string(bytes) + " bytes is over the " +
           std::to_string(limit) + "-byte message limit";
}

}  // namespace

struct WorkerPool::Batch {
    const std::vector<std::string>& jobs;
    std::vector<std::string> results;
    std::vector<int> deaths;
    std::deque<std::size_t> waiting;
    // The first failure; once set nothing more is handed out.
    std::exception_ptr failure;
};

WorkerPool::WorkerPool(int count, WorkFunction work, std::size_t maxMessageBytes)
    : work(std::move(work)), maxMessageBytes(maxMessageBytes) {
    if (count < 1) {
        throw std::invalid_argument("a worker pool needs at least one worker, not " +
                                    std::to_string(count));
    }
    workers.resize(static_cast<std::size_t>(count));
    try {
        for (Worker& worker : workers) spawn(worker);
    } catch (...) {
        for (Worker& worker : workers) retire(worker, false);
        throw;
    }
}

WorkerPool::~WorkerPool() {
    // Every idle worker sees the end of its job stream and leaves; they all
    // get it before the first is waited for, so they wind down together.
    for (Worker& worker : workers) worker.jobs.reset();
    for (Worker& worker : workers) retire(worker, worker.job.has_value());
}

void WorkerPool::spawn(Worker& worker) {
    Pipe jobPipe = makePipe();
    Pipe resultPipe = makePipe();
    // Whatever sits in the parent's buffers would otherwise be printed again
    // by the worker.
    flushOutput();
    // The parent's signals stay blocked across the fork so that none can
    // reach the worker before it ignores them; a pending one is discarded.
    constexpr int kParentsSignals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t parents;
    sigset_t previousMask;
    sigemptyset(&parents);
    for (int signal : kParentsSignals) sigaddset(&parents, signal);
    pthread_sigmask(SIG_BLOCK, &parents, &previousMask);
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int signal : kParentsSignals) sigaction(signal, &ignore, nullptr);
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        // A copy of another worker's job pipe would keep that worker from
        // ever seeing the end of its job stream, so it would outlive the pool.
        for (Worker& other : workers) {
            other.jobs.reset();
            other.results.reset();
        }
        jobPipe.write.reset();
        resultPipe.read.reset();
        serve(jobPipe.read.get(), resultPipe.write.get());
    }
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (pid < 0) throw std::system_error(forkError, std::generic_category(), "fork");
    worker.pid = pid;
    worker.jobs = std::move(jobPipe.write);
    worker.results = std::move(resultPipe.read);
    worker.job.reset();
}

void WorkerPool::serve(int jobFd, int resultFd) const {
    // Nothing may unwind out of here: above this frame is the parent's stack.
    try {
        std::string job;
        std::string reply;
        for (;;) {
            std::uint8_t kind = 0;
            const ReadStatus status = readFrame(jobFd, maxMessageBytes, kind, job);
            if (status == ReadStatus::Closed) leave(0);
            if (status != ReadStatus::Ok || kind != kJob) leave(kBrokenStreamExit);

            std::uint8_t replyKind = kResult;
            try {
                reply = work(job);
            } catch (const std::exception& e) {
                replyKind = kFailure;
                reply = e.what();
            } catch (...) {
                replyKind = kFailure;
                reply = "unknown exception";
            }
            if (replyKind == kResult && reply.size() > maxMessageBytes) {
                replyKind = kFailure;
                reply = sizeOverLimit("its result", reply.size(), maxMessageBytes);
            }
            // What the job printed goes out before the parent hears it is done.
            flushOutput();
            if (writeFrame(resultFd, replyKind, reply) != 0) leave(kBrokenStreamExit);
        }
    } catch (...) {
        leave(kBrokenStreamExit);
    }
}

std::string WorkerPool::retire(Worker& worker, bool kill) {
    worker.jobs.reset();
    worker.results.reset();
    if (worker.pid < 0) return "was not running";
    // Killing an exited worker that is not yet reaped does nothing, and its
    // status still says how it ended.
    if (kill) ::kill(worker.pid, SIGKILL);
    int status = 0;
    pid_t reaped;
    // An idle worker leaves as soon as it sees the end of its job stream;
    // one that does not (stopped with SIGSTOP, say) is killed.
    const auto deadline = Clock::now() + kLeaveTime;
    while ((reaped = ::waitpid(worker.pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        ::usleep(500);
    }
    if (reaped == 0) ::kill(worker.pid, SIGKILL);
    while (reaped == 0 || (reaped < 0 && errno == EINTR)) {
        reaped = ::waitpid(worker.pid, &status, 0);
    }
    const int waitError = errno;
    worker.pid = -1;
    // ECHILD when the program has set SIGCHLD to SIG_IGN: the kernel reaped it.
    if (reaped < 0) return std::string("ended, how is unknown (") + strerror(waitError) + ")";
    return describeWaitStatus(status);
}

std::vector<std::string> WorkerPool::run(const std::vector<std::string>& jobs) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].size() > maxMessageBytes) {
            throw std::invalid_argument(sizeOverLimit(("job " + std::to_string(i)).c_str(),
                                                      jobs[i].size(), maxMessageBytes));
        }
    }
    // A worker still holding a job was left by a run() that ended in an
    // unexpected exception, and its late reply would be taken for a reply to
    // this batch; a worker that could not be replaced last time is tried again.
    for (Worker& worker : workers) {
        if (worker.job.has_value() || worker.pid < 0) {
            retire(worker, true);
            spawn(worker);
        }
    }

    Batch batch{
        jobs, std::vector<std::string>(jobs.size()), std::vector<int>(jobs.size(), 0), {}, nullptr};
    for (std::size_t i = 0; i < jobs.size(); ++i) batch.waiting.push_back(i);
    for (;;) {
        if (!batch.failure) dispatch(batch);
        bool busy = false;
        for (const Worker& worker : workers) busy = busy || worker.job.has_value();
        if (!busy) break;
        collect(batch);
    }
    if (batch.failure) std::rethrow_exception(batch.failure);
    return std::move(batch.results);
}

void WorkerPool::dispatch(Batch& batch) {
    for (Worker& worker : workers) {
        // A worker found dead on a write is replaced in place, so the same
        // slot is offered the job again.
        while (!batch.failure && !batch.waiting.empty() && worker.pid >= 0 &&
               !worker.job.has_value()) {
            const std::size_t job = batch.waiting.front();
            batch.waiting.pop_front();
            worker.job = job;
            worker.given = Clock::now();
            int writeError;
            {
                SigpipeShield shield;
                writeError = writeFrame(worker.jobs.get(), kJob, batch.jobs[job]);
            }
            if (writeError == 0) break;
            workerDied(batch, worker, "");
        }
    }
}

void WorkerPool::collect(Batch& batch) {
    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    for (Worker& worker : workers) {
        if (!worker.job.has_value()) continue;
        polled.push_back({worker.results.get(), POLLIN, 0});
        owners.push_back(&worker);
    }
    // Woken in time for the first job to outstay its limit, and often enough
    // to hear a request to stop.
    std::optional<Clock::duration> wait;
    const Clock::time_point now = Clock::now();
    if (jobTimeLimit) {
        for (const Worker* worker : owners) {
            const Clock::duration left = worker->given + *jobTimeLimit - now;
            wait = std::min(wait.value_or(left), left);
        }
    }
    if (stopRequested) wait = std::min<Clock::duration>(wait.value_or(kStopCheck), kStopCheck);
    const int timeout = wait ? static_cast<int>(std::max<long long>(
                                   0, std::chrono::ceil<std::chrono::milliseconds>(*wait).count()))
                             : -1;
    const int ready = ::poll(polled.data(), polled.size(), timeout);
    if (ready < 0 && errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (stopRequested && stopRequested()) throw BatchStopped("stopped");
    if (ready > 0) {
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents != 0) readReply(batch, *owners[i]);
        }
    }
    if (jobTimeLimit) killHeldTooLong(batch);
}

void WorkerPool::limitJobTime(std::chrono::milliseconds limit,
                              std::function<void(const std::string&)> notice) {
    jobTimeLimit = limit;
    timeNotice = std::move(notice);
}

void WorkerPool::killHeldTooLong(Batch& batch) {
    const Clock::time_point now = Clock::now();
    for (Worker& worker : workers) {
        if (!worker.job || now - worker.given < *jobTimeLimit) continue;
        const std::size_t job = *worker.job;
        const pid_t pid = worker.pid;
        char held[64];
        std::snprintf(held, sizeof held, "made no progress for %.1f s",
                      std::chrono::duration<double>(now - worker.given).count());
        workerDied(batch, worker, held);
        if (timeNotice && batch.deaths[job] < kMaxDeathsPerJob) {
            timeNotice("job " + std::to_string(job) + " " + std::string(held) +
                       ": its worker (pid " + std::to_string(pid) +
                       ") was killed and replaced, and the job runs again");
        }
    }
}

void WorkerPool::readReply(Batch& batch, Worker& worker) {
    const std::size_t job = *worker.job;
    std::uint8_t kind = 0;
    std::string payload;
    const ReadStatus status = readFrame(worker.results.get(), maxMessageBytes, kind, payload);
    addBusy(std::chrono::duration<double>(Clock::now() - worker.given).count());
    if (status == ReadStatus::Ok && kind == kResult) {
        batch.results[job] = std::move(payload);
        worker.job.reset();
    } else if (status == ReadStatus::Ok && kind == kFailure) {
        if (!batch.failure) {
            batch.failure = std::make_exception_ptr(
                JobError(job, "job " + std::to_string(job) + " failed: " + payload));
        }
        worker.job.reset();
    } else if (status == ReadStatus::Oversized || status == ReadStatus::Ok) {
        workerDied(batch, worker, "sent a malformed reply");
    } else {
        workerDied(batch, worker, "");
    }
}

void WorkerPool::workerDied(Batch& batch, Worker& worker, const std::string& how) {
    const std::size_t job = *worker.job;
    worker.job.reset();
    const std::string ended = retire(worker, true);
    const int deaths = ++batch.deaths[job];
    if (deaths >= kMaxDeathsPerJob) {
        if (!batch.failure) {
            batch.failure = std::make_exception_ptr(JobError(
                job, "job " + std::to_string(job) + " killed its worker " + std::to_string(deaths) +
                         " times; the last one " + (how.empty() ? ended : how)));
        }
    } else {
        batch.waiting.push_front(job);
    }
    try {
        spawn(worker);
    } catch (...) {
        if (!batch.failure) batch.failure = std::current_exception();
    }
}

}  // namespace gaitlab
