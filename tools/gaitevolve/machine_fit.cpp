/*
 * Measures a run against the machine's memory and cores. Too little memory stops the run with an
 * exception, while too many workers only earn a warning.
 */
#include "machine_fit.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "worker_defaults.h"

namespace gaitlab {

std::optional<std::uint64_t> availableMemory() {
    // If the file cannot be opened, the first getline fails and the answer is "unknown".
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kilobytes = 0;
        // Extraction stops at a space, so the name keeps its colon. The kernel's kB are 1024
        // bytes.
        if (fields >> name >> kilobytes && name == "MemAvailable:") return kilobytes * 1024;
    }
    return std::nullopt;
}

std::string writtenBytes(std::uint64_t bytes) {
    char text[32];
    // Units are powers of 1024: 1288490189 bytes are 1228.8 MB, written "1.2 GB".
    const double megabytes = static_cast<double>(bytes) / (1 << 20);
    if (megabytes >= 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f TB", megabytes / (1024 * 1024));
    } else if (megabytes >= 1024) {
        std::snprintf(text, sizeof text, "%.1f GB", megabytes / 1024);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", megabytes);
    }
    return text;
}

void refuseUnfitting(const RunSettings& settings) {
    const std::optional<std::uint64_t> available = availableMemory();
    // An unknown amount lets the run go ahead.
    if (!available) return;
    const std::uint64_t needed = generationMemory(settings);
    if (needed <= *available) return;
    throw UsageError("a generation of " + std::to_string(firstPopulation(settings)) +
                     " candidates on " + std::to_string(settings.starts) + " starts needs about " +
                     writtenBytes(needed) + " of memory, and " + writtenBytes(*available) +
                     " is available; a smaller --popsize or fewer --starts fits");
}

void warnAboutWorkers(int forked, bool quiet) {
    const int cores = defaultWorkers();
    // As many workers as cores draws no warning: 8 on 8 is silent, 9 on 8 is not.
    if (quiet || forked <= cores) return;
    std::fprintf(stderr,
                 "gaitevolve: %d forked workers on %d cores: they take turns on the cores, "
                 "each with its own memory, and score no faster than %d would\n",
                 forked, cores, cores);
}

}  // namespace gaitlab
