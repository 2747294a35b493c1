/*
 * Calls the work function on the jobs in order, collecting results by job index; the first failure
 * or stop request ends the batch by exception, and the results so far are dropped.
 */
#include "runner/serial_runner.h"

#include <chrono>
#include <exception>
#include <utility>

namespace gaitlab {

SerialRunner::SerialRunner(WorkFunction work) : work(std::move(work)) {}

std::vector<std::string> SerialRunner::run(const std::vector<std::string>& jobs) {
    std::vector<std::string> results;
    results.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Asked before job 0 too, and outside the try, so that BatchStopped is not turned into a
        // JobError.
        if (stopRequested && stopRequested())
            throw BatchStopped("stopped before job " + std::to_string(i));
        try {
            const auto given = std::chrono::steady_clock::now();
            results.push_back(work(jobs[i]));
            // Reached only when the job returned: one that throws adds no busy time.
            addBusy(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - given).count());
        } catch (const std::exception& e) {
            throw JobError(i, "job " + std::to_string(i) + " failed: " + e.what());
        } catch (...) {
            throw JobError(i, "job " + std::to_string(i) + " failed: unknown exception");
        }
    }
    return results;
}

}  // namespace gaitlab
