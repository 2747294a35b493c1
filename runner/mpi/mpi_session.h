#pragma once

#include <vector>

#include "runner/mpi/process_watch.h"

namespace gaitlab {

// This process's place in an MPI job, from MPI_Init to MPI_Finalize. Rank 0
// runs the algorithm; every other rank scores jobs until rank 0 tells it to
// leave.
class MpiSession {
  public:
    // Joins the job mpirun started this process in, or makes a job of one
    // rank when started without mpirun. Every rank says which process it is,
    // so that rank 0 can watch the ones on its own machine.
    MpiSession();
    // Rank 0 first tells every other rank to leave, so that every path out of
    // the program that ends normally also ends the workers.
    ~MpiSession();
    MpiSession(const MpiSession&) = delete;
    MpiSession& operator=(const MpiSession&) = delete;

    int rank() const { return myRank; }
    int size() const { return ranks; }
    // Every rank's process, indexed by rank; rank 0 alone knows them.
    const std::vector<ProcessIdentity>& processes() const { return identities; }

    // Leaves a job that a dead rank has broken, where an orderly
    // MPI_Finalize would wait for that rank for ever. mpirun ends every rank
    // soon after one dies, and stops passing output on once they are all
    // gone, so this waits a few seconds for it with its last words on their
    // way; when mpirun does not end it (a SIGTERM sent to rank 0 alone),
    // MPI_Abort ends the whole job with `status`.
    [[noreturn]] void abandon(int status) const;

  private:
    int myRank = 0;
    int ranks = 1;
    std::vector<ProcessIdentity> identities;
};

}  // namespace gaitlab
