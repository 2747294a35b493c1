/*
 * Reads this process's rank and the process count from Open MPI's environment variables, giving
 * nothing unless both are usable.
 */
#include "runner/mpi/mpi_launch.h"

#include <cstdlib>
#include <string>

namespace gaitlab {

namespace {

std::optional<int> numberIn(const char* variable) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects trailing text such as "4x"; the cap also catches strtol's overflow value and keeps
    // the cast in range.
    if (*end != '\0' || value < 0 || value > 1 << 24) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<MpiLaunch> mpiLaunch() {
    const std::optional<int> rank = numberIn("OMPI_COMM_WORLD_RANK");
    const std::optional<int> size = numberIn("OMPI_COMM_WORLD_SIZE");
    if (!rank || !size || *rank >= *size) return std::nullopt;
    return MpiLaunch{*rank, *size};
}

}  // namespace gaitlab
