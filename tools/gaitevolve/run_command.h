#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "episode/run_file.h"
#include "episode/setting_row.h"
#include "evolve/evolution.h"
#include "evolve/run_directory.h"
#include "evolve/run_recipe.h"
#include "evolve/settled_run.h"
#include "runner/mpi/mpi_launch.h"
#include "runner/mpi/mpi_session.h"

namespace gaitlab {

// The MPI job this process may be part of. main keeps it, so that ranks a
// command has joined leave only once rank 0 has reported how it ended.
struct MpiJob {
    std::optional<MpiLaunch> launch;    // where mpirun placed this process, if it did
    std::optional<MpiSession> session;  // joined by a command run with --workers mpi

    // Under mpirun every rank meets the same command line; rank 0 alone
    // speaks for them all.
    bool quiet() const { return launch && launch->rank != 0; }
};

// The exit status of a run whose workers were lost mid-generation.
inline constexpr int kWorkersLostStatus = 3;
// The longest --job-timeout: about a month.
inline constexpr double kMostJobTimeout = 3e6;

// The most simulated hours --work asks for: far past any run's.
inline constexpr double kMostWorkHours = 1e9;

// What --generations, --minutes, --work and --workers ask of a run or a resume.
struct EvolveOptions {
    long long generations = 0;         // 0: not given
    double minutes = 0;                // 0: not given
    double workHours = 0;              // 0: not given
    std::string workers;               // a count of forked workers, or "mpi"
    std::optional<double> jobTimeout;  // --job-timeout, seconds
    bool untilWalks = false;           // --until-walks

    // --generations, --minutes and --work; a resume's budget is more of them.
    // --until-walks, which may end it sooner.
    void addBudget(CLI::App& command, bool resuming);
    // Refuses --until-walks for a run whose champion is not judged on the
    // walker's lines; throws UsageError.
    void refuseUntilWalks(const RunSettings& settings) const;
    // --workers, by default one for each core, and --job-timeout.
    void addWorkers(CLI::App& command);
    // The run to evolve: its directory, locked for writing, and whether it
    // goes on from its checkpoint.
    struct Run {
        RunDirectory directory;
        bool resume = false;
    };
    // Joins the MPI job first when --workers mpi says so; there, ranks other
    // than 0 score jobs until rank 0 ends them and return their status. Rank
    // 0, or a process without MPI, settles the run with `settle` and evolves
    // it, returning 0; 130, 143 or 129 when SIGINT (Ctrl-C), SIGTERM or
    // SIGHUP stopped a run of forked workers or of this process, within a
    // second, the run standing at its last checkpoint (under mpirun 130 for
    // SIGUSR1 to mpirun, after a finished generation); or kWorkersLostStatus
    // when an MPI rank died or mpirun ended the ranks, the run standing at
    // its last checkpoint.
    int evolve(MpiJob& mpi, const std::function<Run()>& settle) const;
};

// gaitevolve run: starts a run in a new directory, or with --dry-run
// prints the settings it would start it with.
class RunCommand {
  public:
    // Adds the subcommand and its options to `app`, which fills this object.
    explicit RunCommand(CLI::App& app);
    RunCommand(const RunCommand&) = delete;
    RunCommand& operator=(const RunCommand&) = delete;

    bool chosen() const { return command->parsed(); }
    int execute(MpiJob& mpi) const;

  private:
    // The options of the command that are not run settings, in `group`.
    void addOwnOptions(SettingGroup group);
    // The run's settings from the command line, the body's recipe and the
    // rows' defaults, every refusal applied and the network file read;
    // throws SettingRefused, BodyFileError, UsageError or what reading the
    // network throws.
    SettledRun settle() const;
    // One line per setting, with its value and where it came from.
    void printSettings(const SettledRun& run) const;

    CLI::App* command;
    std::string outDir;  // empty: not given, which only a dry run may leave it
    bool dryRun = false;
    EpisodeChoices figure;  // --body and the network's options
    GivenSettings given;    // one per row of runSettingRows(), empty where not given
    EvolveOptions evolveOptions;
};

// gaitevolve resume: continues a run from its checkpoint.
class ResumeCommand {
  public:
    explicit ResumeCommand(CLI::App& app);
    ResumeCommand(const ResumeCommand&) = delete;
    ResumeCommand& operator=(const ResumeCommand&) = delete;

    bool chosen() const { return command->parsed(); }
    // Throws UsageError when the run would not continue exactly, unless
    // --force.
    int execute(MpiJob& mpi) const;

  private:
    CLI::App* command;
    std::string dir;
    std::optional<std::string> body;  // --body: continue with this body
    bool force = false;
    EvolveOptions evolveOptions;
};

}  // namespace gaitlab
