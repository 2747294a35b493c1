/*
 * Polls rank 0 for messages, runs the work function on one job at a time and answers in the order
 * the jobs came, which is how rank 0 matches a reply to its job. An exception or an oversized
 * result becomes a failure reply and the loop goes on; a stop message or a failed MPI call ends
 * it.
 */
#include "runner/mpi/mpi_worker.h"

#include <signal.h>
#include <time.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "runner/mpi/mpi_protocol.h"

namespace gaitlab {

namespace {

void ignore(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigaction(signal, &action, nullptr);
}

int failed(const MpiSession& session, const char* call, int code) {
    std::fprintf(stderr, "gaitevolve: rank %d: %s: %s\n", session.rank(), call,
                 mpi_protocol::errorText(code).c_str());
    return 1;
}

}  // namespace

int serveJobs(const MpiSession& session, const WorkFunction& work) {
    ignore(SIGINT);
    ignore(SIGUSR1);
    // mpirun ends ranks with SIGTERM and, a second later, SIGKILL. Outliving
    // the SIGTERM keeps a worker's pid alive until rank 0, which watches the
    // pids, has named the rank that died first rather than one mpirun ended.
    ignore(SIGTERM);
    mpi_protocol::Backoff backoff;
    std::string job;
    for (;;) {
        int arrived = 0;
        MPI_Message message;
        MPI_Status status;
        // Takes the message out of the queue, so that MPI_Mrecv receives the very one measured
        // here. Accepting any tag keeps rank 0's order: a stop is seen after the jobs sent before
        // it.
        int code = MPI_Improbe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &message, &status);
        if (code != MPI_SUCCESS) return failed(session, "MPI_Improbe", code);
        if (!arrived) {
            // Successive empty polls sleep 20, 40, 80 and so on to 640, then 1000 microseconds
            // each.
            std::this_thread::sleep_for(backoff.next());
            continue;
        }
        backoff.reset();
        int bytes = 0;
        MPI_Get_count(&status, MPI_BYTE, &bytes);
        job.resize(static_cast<std::size_t>(bytes));
        code = MPI_Mrecv(job.data(), bytes, MPI_BYTE, &message, MPI_STATUS_IGNORE);
        if (code != MPI_SUCCESS) return failed(session, "MPI_Mrecv", code);
        if (status.MPI_TAG == mpi_protocol::kStop) return 0;

        int tag = mpi_protocol::kResult;
        std::string reply;
        try {
            reply = work(job);
        } catch (const std::exception& e) {
            tag = mpi_protocol::kFailure;
            reply = e.what();
        } catch (...) {
            tag = mpi_protocol::kFailure;
            reply = "unknown exception";
        }
        // MPI_Send counts in int, so a longer reply would overflow the cast below; one of exactly
        // INT_MAX bytes still goes.
        if (reply.size() > INT_MAX) {
            tag = mpi_protocol::kFailure;
            reply = "its result of " + std::to_string(reply.size()) +
                    " bytes is over the 2 GB an MPI message holds";
        }
        // May block until rank 0 receives it; rank 0 hands out jobs with MPI_Isend, so it can
        // still collect this while another job is on its way.
        code = MPI_Send(reply.data(), static_cast<int>(reply.size()), MPI_BYTE, 0, tag,
                        MPI_COMM_WORLD);
        if (code != MPI_SUCCESS) return failed(session, "MPI_Send", code);
    }
}

}  // namespace gaitlab
