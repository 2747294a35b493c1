#include "runner/mpi/mpi_runner.h"

#include <chrono>
#include <climits>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "runner/mpi/mpi_protocol.h"

namespace gaitlab {

namespace {

// A rank holds up to this many jobs while more wait than there are ranks:
// the one it runs and one queued behind it, which it starts the moment it has
// sent a result instead of after rank 0 has noticed that result (rank 0
// polls) and the next job has crossed over. The last jobs of a batch go one
// at a time to whichever rank is free, so that none waits behind a long one.
constexpr std::size_t kJobsPerRank = 2;

void check(int code, const char* call) {
    // With errors returned rather than fatal, a failed call is how a broken
    // connection to a rank shows, if MPI notices it at all.
    if (code != MPI_SUCCESS) {
        throw WorkersLost(std::string(call) + " failed: " + mpi_protocol::errorText(code));
    }
}

}  // namespace

struct MpiRunner::Batch {
    const std::vector<std::string>& jobs;
    std::vector<std::string> results;
    std::deque<std::size_t> waiting;
    // By rank: the jobs it holds, oldest first, and the sends that handed
    // them over. A rank answers its jobs in the order it was given them.
    std::vector<std::deque<std::size_t>> holding;
    std::vector<std::deque<MPI_Request>> sends;
    // By rank: since when it has held a job without a break.
    std::vector<std::chrono::steady_clock::time_point> heldSince;
    // The first failure; once set nothing more is handed out.
    std::exception_ptr failure;
};

MpiRunner::MpiRunner(const MpiSession& session, WorkFunction work, std::function<bool()> terminated)
    : session(session),
      inProcess(std::move(work)),
      terminated(std::move(terminated)),
      watch(session.processes()) {}

int MpiRunner::workerCount() const { return session.size() > 1 ? session.size() - 1 : 1; }

std::vector<std::string> MpiRunner::run(const std::vector<std::string>& jobs) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].size() > INT_MAX) {
            throw std::invalid_argument("job " + std::to_string(i) + " of " +
                                        std::to_string(jobs[i].size()) +
                                        " bytes is over the 2 GB an MPI message holds");
        }
    }
    if (session.size() == 1) {
        const double before = inProcess.busySeconds();
        std::vector<std::string> results = inProcess.run(jobs);
        addBusy(inProcess.busySeconds() - before);
        return results;
    }
    // A rank lost between batches is reported before any job is handed out.
    pauseOrGiveUp(std::chrono::microseconds(0));

    const auto ranks = static_cast<std::size_t>(session.size());
    Batch batch{jobs,
                std::vector<std::string>(jobs.size()),
                {},
                std::vector<std::deque<std::size_t>>(ranks),
                std::vector<std::deque<MPI_Request>>(ranks),
                std::vector<std::chrono::steady_clock::time_point>(ranks),
                nullptr};
    for (std::size_t i = 0; i < jobs.size(); ++i) batch.waiting.push_back(i);
    mpi_protocol::Backoff backoff;
    for (;;) {
        if (!batch.failure) dispatch(batch);
        bool busy = false;
        for (const auto& held : batch.holding) busy = busy || !held.empty();
        if (!busy) break;
        if (collect(batch)) {
            backoff.reset();
        } else {
            pauseOrGiveUp(backoff.next());
        }
    }
    if (batch.failure) std::rethrow_exception(batch.failure);
    return std::move(batch.results);
}

void MpiRunner::dispatch(Batch& batch) {
    const auto scoring = static_cast<std::size_t>(session.size() - 1);
    // Idle ranks first, then queued jobs while enough wait.
    for (std::size_t depth = 1; depth <= kJobsPerRank; ++depth) {
        for (int rank = 1; rank < session.size() && !batch.waiting.empty(); ++rank) {
            if (batch.holding[rank].size() >= depth) continue;
            if (depth > 1 && batch.waiting.size() <= scoring) return;
            const std::size_t job = batch.waiting.front();
            batch.waiting.pop_front();
            if (batch.holding[rank].empty()) batch.heldSince[rank] = std::chrono::steady_clock::now();
            batch.holding[rank].push_back(job);
            batch.sends[rank].push_back(MPI_REQUEST_NULL);
            // Not a blocking send: a job too long to go eagerly would hold
            // rank 0 until the rank takes it, and for ever if it has died.
            check(MPI_Isend(batch.jobs[job].data(), static_cast<int>(batch.jobs[job].size()),
                            MPI_BYTE, rank, mpi_protocol::kJob, MPI_COMM_WORLD,
                            &batch.sends[rank].back()),
                  "MPI_Isend");
        }
    }
}

bool MpiRunner::collect(Batch& batch) {
    int arrived = 0;
    MPI_Message message;
    MPI_Status status;
    check(MPI_Improbe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &message, &status),
          "MPI_Improbe");
    if (!arrived) return false;
    int bytes = 0;
    MPI_Get_count(&status, MPI_BYTE, &bytes);
    std::string payload(static_cast<std::size_t>(bytes), '\0');
    check(MPI_Mrecv(payload.data(), bytes, MPI_BYTE, &message, MPI_STATUS_IGNORE), "MPI_Mrecv");

    const int rank = status.MPI_SOURCE;
    if (rank <= 0 || rank >= session.size() || batch.holding[rank].empty()) {
        throw WorkersLost("rank " + std::to_string(rank) + " answered a job it was not given");
    }
    // The rank has answered, so it has taken the job and the send is done.
    check(MPI_Wait(&batch.sends[rank].front(), MPI_STATUS_IGNORE), "MPI_Wait");
    batch.sends[rank].pop_front();
    const std::size_t job = batch.holding[rank].front();
    batch.holding[rank].pop_front();
    if (batch.holding[rank].empty()) {
        addBusy(std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                              batch.heldSince[rank])
                    .count());
    }
    if (status.MPI_TAG == mpi_protocol::kResult) {
        batch.results[job] = std::move(payload);
    } else if (!batch.failure) {
        batch.failure = std::make_exception_ptr(
            JobError(job, "job " + std::to_string(job) + " failed: " + payload));
    }
    return true;
}

void MpiRunner::pauseOrGiveUp(std::chrono::microseconds pause) const {
    std::optional<std::size_t> ended = watch.wait(pause);
    const bool stopping = terminated && terminated();
    // A rank that ended just before the SIGTERM came is why it came.
    if (stopping && !ended) ended = watch.wait(std::chrono::microseconds(0));
    if (ended) {
        const ProcessIdentity& process = session.processes()[*ended];
        throw WorkersLost("worker rank " + std::to_string(*ended) + " (pid " +
                          std::to_string(process.pid) + " on " + process.host + ") died");
    }
    if (stopping) {
        throw WorkersLost(
            "SIGTERM came, which mpirun sends every rank when a rank on another machine dies or "
            "mpirun itself is interrupted");
    }
}

}  // namespace gaitlab
