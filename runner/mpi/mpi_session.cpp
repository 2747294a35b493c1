#include "runner/mpi/mpi_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "runner/mpi/mpi_protocol.h"

namespace gaitlab {

namespace {

// A process's identity as a fixed-size record, so that one gather collects
// them all.
struct IdentityRecord {
    long long pid = 0;
    char machine[128] = {};
    char host[MPI_MAX_PROCESSOR_NAME] = {};
};

IdentityRecord recordOf(const ProcessIdentity& identity) {
    IdentityRecord record;
    record.pid = identity.pid;
    std::strncpy(record.machine, identity.machine.c_str(), sizeof record.machine - 1);
    std::strncpy(record.host, identity.host.c_str(), sizeof record.host - 1);
    return record;
}

ProcessIdentity identityOf(const IdentityRecord& record) {
    ProcessIdentity identity;
    identity.pid = static_cast<long>(record.pid);
    identity.machine.assign(record.machine, strnlen(record.machine, sizeof record.machine));
    identity.host.assign(record.host, strnlen(record.host, sizeof record.host));
    return identity;
}

}  // namespace

MpiSession::MpiSession() {
    // Every argument is this program's own: mpirun passes none of its own on.
    MPI_Init(nullptr, nullptr);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    MPI_Comm_rank(MPI_COMM_WORLD, &myRank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);

    const IdentityRecord mine = recordOf(thisProcess());
    std::vector<IdentityRecord> all(myRank == 0 ? static_cast<std::size_t>(ranks) : 0);
    const int gathered = MPI_Gather(&mine, sizeof mine, MPI_BYTE, all.data(), sizeof mine, MPI_BYTE,
                                    0, MPI_COMM_WORLD);
    if (gathered != MPI_SUCCESS) {
        std::fprintf(stderr, "gaitevolve: rank %d: MPI_Gather: %s\n", myRank,
                     mpi_protocol::errorText(gathered).c_str());
        abandon(2);
    }
    for (const IdentityRecord& record : all) identities.push_back(identityOf(record));
}

MpiSession::~MpiSession() {
    if (myRank == 0) {
        for (int rank = 1; rank < ranks; ++rank) {
            MPI_Send(nullptr, 0, MPI_BYTE, rank, mpi_protocol::kStop, MPI_COMM_WORLD);
        }
    }
    MPI_Finalize();
}

void MpiSession::abandon(int status) const {
    std::fflush(nullptr);
    std::cout.flush();
    // Longer than mpirun's default second between SIGTERM and SIGKILL.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    MPI_Abort(MPI_COMM_WORLD, status);
    // MPI_Abort does not return; should an implementation's ever do so, the
    // process still ends here.
    std::_Exit(status);
}

}  // namespace gaitlab
