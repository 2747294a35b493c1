// gaitevolve: evolves walking (or standing) networks in headless episodes on
// every core, writes run directories the lab can replay, scores single
// networks and plots runs.
//
// Exit status: 0 success; 1 a damaged or mismatched network file (the network
// reader's own message on standard output); 2 bad usage, an unreadable or
// unwritable file or directory; 3 an MPI rank died (the run stands at its
// last checkpoint); 130 a run stopped by Ctrl-C after its checkpoint.

#include <ode/ode.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "brain/network_file.h"
#include "cli/command_line.h"
#include "eval_command.h"
#include "io/checksum.h"
#include "evolve/episode_job.h"
#include "episode/episode_names.h"
#include "runner/mpi/mpi_launch.h"
#include "runner/mpi/mpi_session.h"
#include "runner/mpi/mpi_worker.h"
#include "episode/run_file.h"
#include "evolve/run_directory.h"
#include "io/file_error.h"
#include "io/regular_file.h"
#include "io/standard_streams.h"
#include "plot_command.h"
#include "run_command.h"

namespace {

using namespace gaitlab;

struct UsageError {
    std::string message;
};

const std::map<std::string, Algorithm> kAlgorithms{{"cmaes", Algorithm::Cmaes},
                                                   {"ga", Algorithm::Genetic}};
const std::map<std::string, Body>& kBodies = bodyNames();
const std::map<std::string, ControlMode>& kControls = controlNames();
const std::map<std::string, NetKind>& kNets = netNames();
const std::map<std::string, FitnessKind>& kFitness = fitnessNames();
const std::map<std::string, Sensing>& kSenses = sensingNames();

// The names a choice option takes, and what each means.
template <typename Value>
Value chosen(const std::map<std::string, Value>& names, const std::string& name) {
    return names.at(name);
}

template <typename Value>
CLI::Option* addChoice(CLI::App* command, const std::string& flag, std::string& text,
                       const std::map<std::string, Value>& names, const std::string& help) {
    std::string alternatives;
    std::vector<std::string> keys;
    for (const auto& entry : names) keys.push_back(entry.first);
    for (const std::string& key : keys) alternatives += (alternatives.empty() ? "" : "|") + key;
    return command->add_option(flag, text, help)
        ->check(CLI::IsMember(keys).description(""))
        ->type_name(alternatives);
}

// The episode options every command that runs episodes takes, as given.
struct EpisodeOptions {
    std::string body, control, net, sense, fitness;
    double seconds = 0;
    CLI::Option* secondsOption = nullptr;

    void add(CLI::App* command) {
        addChoice(command, "--body", body, kBodies,
                  "sound: the evolution tool's own figure (default); lab: the lab's, unit "
                  "masses and huge torques");
        addChoice(command, "--control", control, kControls,
                  "target: outputs are angles that hinge motors track (default); torque: "
                  "outputs are hinge torques");
        addChoice(command, "--net", net, kNets,
                  "lab: 9-5-8 bipolar sigmoid (default); bench: 9-10x5-8 sine");
        addChoice(command, "--sense", sense, kSenses,
                  "what the network reads; balance: a gait clock, the torso's tilt and speed, "
                  "which foot is lower; posture: the lab's hinge angles and head height "
                  "(default: balance for the sound body, posture for the lab's)");
        addChoice(command, "--fitness", fitness, kFitness,
                  "walk: distance along +z while upright (default); stand: seconds upright");
        secondsOption = command->add_option("--seconds", seconds, "Episode length (default 20)")
                            ->check(CLI::Range(0.1, 3600.0));
    }

    // The options given, over `e`.
    void applyTo(EpisodeSettings& e) const {
        if (!body.empty()) {
            e.body = chosen(kBodies, body);
            e.sensing = defaultSensing(e.body);
        }
        if (!sense.empty()) e.sensing = chosen(kSenses, sense);
        if (!control.empty()) e.control = chosen(kControls, control);
        if (!net.empty()) e.net = chosen(kNets, net);
        if (!fitness.empty()) e.fitness = chosen(kFitness, fitness);
        if (*secondsOption) e.seconds = seconds;
    }
};

// Reads a network file of the evolved shape as an initial mean.
std::vector<double> initialWeights(const std::string& path, const RunSettings& settings) {
    File file = openRegularFile(path);
    NetworkFileContents contents;
    const NetworkFileStatus status =
        readNetworkFile(file.get(), evolvedNetwork(settings).shape, &contents);
    if (status != NetworkFileStatus::Ok) {
        std::fprintf(stderr, "gaitevolve: %s:\n", path.c_str());
        quitOnNetworkFileError(status);
    }
    return std::vector<double>(contents.weights.begin(), contents.weights.end());
}

// Why resuming `dir` would not continue it exactly, if it would not.
std::string resumeMismatch(const RunDirectory& dir, const Checkpoint& checkpoint) {
    // The version first: another version may write its settings otherwise.
    if (dir.toolVersion() != kToolVersion) {
        return "the run was made by " + dir.toolVersion() + ", this is " + kToolVersion;
    }
    if (fnv1a64(RunDirectory::settingsJson(dir.settings())) != checkpoint.settingsDigest) {
        return "run.json's settings are not the ones the run was started with";
    }
    if (dir.odeConfiguration() != dGetConfiguration()) {
        return "the run was made with ODE '" + dir.odeConfiguration() + "', this build has '" +
               dGetConfiguration() + "'";
    }
    return "";
}

int defaultWorkers() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

constexpr int kMaxForkedWorkers = 1024;
constexpr const char* kWorkersHelp =
    "Forked worker processes (0 scores in this process), or mpi: score on the other ranks of "
    "mpirun -n N, rank 0 running the algorithm";

// --workers: a count of forked workers, or "mpi".
struct WorkersOption {
    bool mpi = false;
    int forked = 0;

    static std::optional<WorkersOption> parse(const std::string& text) {
        if (text == "mpi") return WorkersOption{true, 0};
        if (text.empty() || text.size() > 4 ||
            text.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const int count = std::stoi(text);
        if (count > kMaxForkedWorkers) return std::nullopt;
        return WorkersOption{false, count};
    }
};

CLI::Option* addWorkersOption(CLI::App* command, std::string& text) {
    return command->add_option("--workers", text, kWorkersHelp)
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                if (WorkersOption::parse(value)) return "";
                return "'" + value + "' is neither a worker count from 0 to " +
                       std::to_string(kMaxForkedWorkers) + " nor mpi";
            },
            ""))
        ->type_name("N|mpi");
}

}  // namespace

int main(int argc, char** argv) {
    reserveStandardStreams();
    CLI::App app{"Evolve gaitlab networks in headless episodes on every core."};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 damaged or mismatched network file, 2 bad usage or file, "
        "3 an MPI rank died (the run stands at its checkpoint), 130 interrupted (checkpoint "
        "written).");

    // run
    RunSettings settings;
    std::string outDir;
    long long generations = 0;
    double minutes = 0;
    std::string workers = std::to_string(defaultWorkers());
    CLI::App* run = app.add_subcommand("run", "Start a run in a new directory");
    run->add_option("--out", outDir, "Run directory (created; must not hold a run)")->required();
    run->add_option("--seed", settings.seed, "Run seed")->capture_default_str();
    CLI::Option* runGenerations =
        run->add_option("--generations", generations, "Generations to run (default 50)")
            ->check(CLI::PositiveNumber);
    run->add_option("--minutes", minutes, "Minutes to run")
        ->check(CLI::PositiveNumber)
        ->excludes(runGenerations);
    std::string algorithm;
    addChoice(run, "--algo", algorithm, kAlgorithms,
              "cmaes: CMA-ES with IPOP restarts (default); ga: genetic algorithm on the "
              "network's breed and offspring operators");
    EpisodeOptions runEpisode;
    runEpisode.add(run);
    run->add_option("--starts", settings.starts, "Episodes per candidate (mean is its fitness)")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    run->add_option("--popsize", settings.populationSize,
                    "Population (default: CMA-ES 4 + floor(3 ln n), GA 32)")
        ->check(CLI::Range(2, 1 << 20));
    run->add_option("--sigma", settings.initialSigma, "CMA-ES initial step size")
        ->check(CLI::Range(1e-6, 100.0))
        ->capture_default_str();
    run->add_option("--init", settings.initFile, "Start from this network file");
    addWorkersOption(run, workers)->capture_default_str();

    // resume
    std::string resumeDir;
    bool force = false;
    CLI::App* resume = app.add_subcommand("resume", "Continue a run from its checkpoint");
    resume->add_option("DIR", resumeDir, "Run directory")->required();
    CLI::Option* resumeGenerations =
        resume->add_option("--generations", generations, "More generations to run (default 50)")
            ->check(CLI::PositiveNumber);
    resume->add_option("--minutes", minutes, "More minutes to run")
        ->check(CLI::PositiveNumber)
        ->excludes(resumeGenerations);
    addWorkersOption(resume, workers);
    resume->add_flag("--force", force,
                     "Continue even when the settings, ODE or the tool differ from the run's");

    // eval
    EvalRequest eval;
    CLI::App* evalCommand = app.add_subcommand("eval", "Score a network file on held-out starts");
    evalCommand->add_option("FILE", eval.networkPath, "Network file")->required();
    evalCommand->add_option("--starts", eval.starts, "Held-out starts 0 .. K-1")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    evalCommand->add_option("--start", eval.onlyStart, "Only this start")
        ->check(CLI::NonNegativeNumber);
    CLI::Option* evalSeed = evalCommand->add_option(
        "--seed", eval.seed, "Run seed of the starts (default: the run's, else 1)");
    EpisodeOptions evalEpisode;
    evalEpisode.add(evalCommand);
    evalCommand->add_option("--trace", eval.tracePath,
                            "Write every step's segment poses and torques to this CSV");

    // plot
    std::string plotDir, plotOut;
    CLI::App* plot = app.add_subcommand("plot", "Draw best, mean and median fitness to a PNG");
    plot->add_option("DIR", plotDir, "Run directory")->required();
    plot->add_option("--out", plotOut, "PNG file (default DIR/fitness.png)");

    // Under mpirun every rank parses the same options; rank 0 alone speaks
    // for them all.
    const std::optional<MpiLaunch> launch = mpiLaunch();
    const bool quiet = launch && launch->rank != 0;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return quiet ? 0 : app.exit(help);
    } catch (const CLI::ParseError& error) {
        // Under mpirun only rank 0 speaks.
        return quiet ? kUsageError : reportParseError("gaitevolve", error);
    }

    const bool evolving = run->parsed() || resume->parsed();
    const WorkersOption scoring = *WorkersOption::parse(workers);
    if (evolving && !scoring.mpi && launch && launch->size > 1) {
        if (!quiet) {
            std::cerr << "gaitevolve: started by mpirun with " << launch->size
                      << " ranks, each of which would make a run of its own; add --workers mpi\n";
        }
        return kUsageError;
    }
    // Joined before anything else is read or written: the other ranks only
    // ever score jobs, and leave when rank 0 tells them to.
    std::optional<MpiSession> mpi;
    if (evolving && scoring.mpi) {
        mpi.emplace();
        if (mpi->rank() != 0) return serveJobs(*mpi, runEpisodeJob);
    }
    const Scorers scorers{scoring.forked, mpi ? &*mpi : nullptr};

    try {
        int status = 0;
        Budget budget;
        if (minutes > 0) budget.minutes = minutes;
        if (generations > 0 || minutes <= 0)
            budget.generations = generations > 0 ? generations : 50;
        if (run->parsed()) {
            if (!algorithm.empty()) settings.algorithm = chosen(kAlgorithms, algorithm);
            runEpisode.applyTo(settings.episode);
            if (!settings.initFile.empty()) {
                settings.initialMean = initialWeights(settings.initFile, settings);
            }
            status = runEvolution(outDir, settings, false, budget, scorers);
        } else if (resume->parsed()) {
            const RunDirectory dir = RunDirectory::open(resumeDir);
            const std::string mismatch = resumeMismatch(dir, dir.readCheckpoint());
            if (!mismatch.empty() && !force) {
                throw UsageError{"will not resume " + resumeDir + ": " + mismatch +
                                 " (--force continues anyway)"};
            }
            status = runEvolution(resumeDir, dir.settings(), true, budget, scorers);
        } else if (evalCommand->parsed()) {
            // The run's settings where the file lies in a run; options given win.
            const RecordedEpisode run = recordedEpisodeFor(eval.networkPath);
            eval.episode = run.episode;
            evalEpisode.applyTo(eval.episode);
            if (!*evalSeed) eval.seed = run.seed;
            status = evaluateNetwork(eval);
        } else if (plot->parsed()) {
            status = plotRun(plotDir, plotOut);
        }
        // The other ranks may still be running; only ending them all stops them.
        if (status == kWorkersLostStatus && mpi) mpi->abandon(status);
        flushOutputStream(stdout, "standard output");
        return status;
    } catch (const UsageError& error) {
        std::cerr << "gaitevolve: " << error.message << '\n';
    } catch (const FileError& error) {
        std::cerr << "gaitevolve: " << error.what() << '\n';
    } catch (const std::invalid_argument& error) {
        std::cerr << "gaitevolve: " << error.what() << '\n';
    } catch (const JobError& error) {
        std::cerr << "gaitevolve: " << error.what() << '\n';
    }
    return kUsageError;
}
