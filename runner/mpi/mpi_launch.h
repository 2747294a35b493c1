#pragma once

#include <optional>

namespace gaitlab {

// Where mpirun placed this process, read from the variables OpenMPI sets for
// every process it starts; nothing when mpirun did not start it. Known
// before MPI_Init, so that a rank can stay quiet about options every rank
// refuses alike, and a run can be refused that every rank would otherwise
// make on its own.
struct MpiLaunch {
    int rank = 0;
    int size = 1;
};

std::optional<MpiLaunch> mpiLaunch();

}  // namespace gaitlab
