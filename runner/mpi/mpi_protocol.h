#pragma once

// What rank 0 and the ranks that score say to each other. Private to this
// module: its public headers keep MPI out of the files that include them.

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace gaitlab::mpi_protocol {

// A message's tag says what it holds; payloads are the runners' opaque bytes.
enum Tag : int {
    kJob = 1,      // rank 0 -> worker: a job
    kResult = 2,   // worker -> rank 0: the job's result
    kFailure = 3,  // worker -> rank 0: why the work function threw
    kStop = 4,     // rank 0 -> worker: leave (empty)
};

// Ranks wait by polling with growing sleeps rather than in MPI's blocking
// calls, which spin: an idle worker would take a core from the busy ones
// (mpirun --oversubscribe puts more ranks than cores on a machine), and rank
// 0 could not look at its signals and the ranks it watches meanwhile. The
// first sleeps are short because a worker that has just sent a result gets
// its next job at once.
class Backoff {
  public:
    std::chrono::microseconds next() {
        const std::chrono::microseconds now = sleep;
        sleep = std::min(sleep * 2, kLongest);
        return now;
    }
    void reset() { sleep = kShortest; }

  private:
    static constexpr std::chrono::microseconds kShortest{20};
    static constexpr std::chrono::microseconds kLongest{1000};
    std::chrono::microseconds sleep = kShortest;
};

inline std::string errorText(int code) {
    char text[MPI_MAX_ERROR_STRING];
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS)
        return "MPI error " + std::to_string(code);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace gaitlab::mpi_protocol
