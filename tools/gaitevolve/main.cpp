// gaitevolve: evolves walking (or standing) networks in headless episodes on
// every core, writes run directories the lab can replay, scores single
// networks and plots runs.
//
// Exit status: 0 success; 1 a damaged or mismatched network file (the network
// reader's own message on standard output); 2 bad usage, an unreadable,
// unwritable or damaged file or directory, or a run directory another
// process is writing; 3 an MPI rank died (the run stands at its last
// checkpoint); 130, 143, 129 a run stopped by SIGINT (Ctrl-C), SIGTERM or
// SIGHUP (the run stands at its last checkpoint).

#include <CLI/CLI.hpp>
#include <optional>

#include "cli/command_line.h"
#include "cli/failure_status.h"
#include "eval_command.h"
#include "io/standard_streams.h"
#include "plot_command.h"
#include "run_command.h"

namespace {

using namespace gaitlab;

// Whatever else is thrown (the system refusing a fork or memory, a job that
// kept killing its worker) is one line and status 2 too, never an abort.
constexpr ProgramFailures kFailures{.program = "gaitevolve", .unexpected = kUsageError};

// Every rank meets a mistake made before the ranks join, and rank 0 says
// what it is. A quiet rank leaving with a failure status would make mpirun
// end the job at once, sometimes before rank 0 has printed its line; leaving
// with 0 lets rank 0's status and line be the job's.
int unjoinedRankStatus(const MpiJob& mpi, int status) {
    return mpi.quiet() && !mpi.session ? 0 : status;
}

}  // namespace

int main(int argc, char** argv) {
    reserveStandardStreams();
    CLI::App app{"Evolve gaitlab networks in headless episodes on every core."};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 damaged or mismatched network file, 2 bad usage or file, or a "
        "run directory in use, 3 an MPI rank died (the run stands at its checkpoint), 130, 143, "
        "129 stopped by SIGINT, SIGTERM, SIGHUP (the run stands at its checkpoint).");
    RunCommand run(app);
    ResumeCommand resume(app);
    EvalCommand eval(app);
    PlotCommand plot(app);

    MpiJob mpi{mpiLaunch(), std::nullopt};
    if (const std::optional<int> exit =
            parseCommandLine(app, argc, argv, "gaitevolve", mpi.quiet())) {
        return unjoinedRankStatus(mpi, *exit);
    }
    try {
        int status = 0;
        if (run.chosen()) {
            status = run.execute(mpi);
        } else if (resume.chosen()) {
            status = resume.execute(mpi);
        } else if (eval.chosen()) {
            status = eval.execute();
        } else if (plot.chosen()) {
            status = plot.execute();
        }
        flushOutputStream(stdout, "standard output");
        return status;
    } catch (...) {
        return unjoinedRankStatus(mpi, failureStatus(kFailures, mpi.quiet()));
    }
}
