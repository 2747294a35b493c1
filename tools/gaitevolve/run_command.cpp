#include "run_command.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "io/checksum.h"
#include "evolve/episode_job.h"
#include "runner/mpi/mpi_runner.h"
#include "evolve/run_directory.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "progress.h"

namespace gaitlab {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;  // set by the SIGINT handler only
volatile std::sig_atomic_t gTerminated = 0;   // set by the SIGTERM handler only

void onInterrupt(int) { gInterrupted = 1; }
void onTerminate(int) { gTerminated = 1; }

std::unique_ptr<JobRunner> makeRunner(const Scorers& scorers) {
    if (scorers.mpi) {
        return std::make_unique<MpiRunner>(*scorers.mpi, runEpisodeJob,
                                           [] { return gTerminated != 0; });
    }
    if (scorers.forkedWorkers == 0) return std::make_unique<SerialRunner>(runEpisodeJob);
    return std::make_unique<WorkerPool>(scorers.forkedWorkers, runEpisodeJob);
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Reads and writes carry on through a signal; the generation finishes.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void printGeneration(const GenerationRecord& r, double secondsPerGeneration, double secondsLeft) {
    std::printf(
        "gen %5lld  best %9.3f  mean %9.3f  best-ever %9.3f  fell/flew/invalid %3d/%d/%d  "
        "%6.1f s/gen  left %s\n",
        r.generation, r.best, r.mean, r.bestEver, r.fell + r.skated, r.flew, r.invalid,
        secondsPerGeneration, formatDuration(secondsLeft).c_str());
    std::fflush(stdout);
}

}  // namespace

int runEvolution(const std::string& path, const RunSettings& settings, bool resume, Budget budget,
                 const Scorers& scorers) {
    RunDirectory dir = resume ? RunDirectory::open(path) : RunDirectory::create(path, settings);
    Checkpoint start = resume ? dir.readCheckpoint() : Checkpoint{};
    if (!resume) start.settingsDigest = fnv1a64(RunDirectory::settingsJson(settings));
    Evolution evolution(dir.settings(), start);
    if (!resume) dir.writeCheckpoint(evolution.checkpoint());
    dir.openGenerations(start.generation);

    // Workers are forked before the handler is installed; they ignore SIGINT
    // themselves, so Ctrl-C reaches only this process's generation loop.
    std::unique_ptr<JobRunner> runner = makeRunner(scorers);
    handle(SIGINT, onInterrupt);
    if (scorers.mpi && scorers.mpi->size() > 1) {
        // A Ctrl-C at mpirun's terminal reaches the ranks as SIGTERM, with
        // SIGKILL a second later: too soon to finish the generation, so the
        // run stops at its checkpoint. mpirun passes SIGUSR1 on instead,
        // which therefore asks for what Ctrl-C does without mpirun.
        handle(SIGTERM, onTerminate);
        handle(SIGUSR1, onInterrupt);
    }

    const long long firstGeneration = start.generation;
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&began] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    Progress progress(budget.generations, budget.minutes);
    long long done = 0;
    while (!gInterrupted) {
        if (budget.generations && done >= *budget.generations) break;
        if (budget.minutes && elapsed() >= *budget.minutes * 60) break;
        Evolution::Generation generation;
        try {
            generation = evolution.runGeneration(*runner, start.wallSeconds + elapsed());
        } catch (const WorkersLost& lost) {
            progress.clear();
            std::fprintf(stderr,
                         "gaitevolve: generation %lld stopped: %s; the run stands at its "
                         "checkpoint before that generation, continue with: gaitevolve resume %s\n",
                         firstGeneration + done, lost.what(), path.c_str());
            return kWorkersLostStatus;
        }
        ++done;
        GenerationRecord& record = generation.record;
        record.wallSeconds = start.wallSeconds + elapsed();
        Checkpoint checkpoint = evolution.checkpoint();
        checkpoint.wallSeconds = record.wallSeconds;
        dir.recordGeneration(generation, checkpoint);

        const double perGeneration = elapsed() / done;
        double left = 0;
        if (budget.generations) left = perGeneration * (*budget.generations - done);
        if (budget.minutes) left = std::max(0.0, *budget.minutes * 60 - elapsed());
        progress.clear();
        printGeneration(record, perGeneration, left);
        progress.show(done, elapsed());
    }
    progress.clear();
    if (gInterrupted) {
        std::fprintf(stderr,
                     "gaitevolve: interrupted after generation %lld; the checkpoint is written, "
                     "continue with: gaitevolve resume %s\n",
                     firstGeneration + done - 1, path.c_str());
        return 130;
    }
    return 0;
}

}  // namespace gaitlab
