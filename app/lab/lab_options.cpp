#include "app/lab/lab_options.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/window_cli.h"
#include "cli/command_line.h"
#include "episode/episode_names.h"
#include "humanoid/body_library.h"

namespace gaitlab {

namespace {

template <typename Value>
void addChoice(CLI::App& app, const std::string& flag, std::string& text,
               const std::map<std::string, Value>& names, const std::string& help) {
    std::vector<std::string> keys;
    std::string alternatives;
    for (const auto& entry : names) {
        keys.push_back(entry.first);
        alternatives += (alternatives.empty() ? "" : "|") + entry.first;
    }
    app.add_option(flag, text, help)
        ->check(CLI::IsMember(keys).description(""))
        ->type_name(alternatives);
}

// What CLI11 cannot say alone: which options belong to which mode.
std::string misuse(const LabOptions& o) {
    const bool watching = !o.watch.empty();
    if (!o.body.empty() && !unknownBodyProblem(o.body).empty()) {
        return "--body: " + unknownBodyProblem(o.body);
    }
    if (watching && !o.net.empty() && !netNames().count(o.net)) {
        return "--net: with --watch it names the network's kind, lab or bench, not '" + o.net + "'";
    }
    if (!watching) {
        const std::pair<bool, const char*> watchOnly[] = {
            {o.start.has_value(), "--start"},     {o.seed.has_value(), "--seed"},
            {o.seconds.has_value(), "--seconds"}, {!o.fitness.empty(), "--fitness"},
            {!o.trace.empty(), "--trace"},        {!o.record.empty(), "--record"},
        };
        for (const auto& [given, name] : watchOnly) {
            if (given) return std::string(name) + " needs --watch FILE";
        }
        if (o.net.empty()) {
            for (const auto& [given, name] :
                 {std::pair{!o.body.empty(), "--body"}, std::pair{!o.control.empty(), "--control"},
                  std::pair{!o.sense.empty(), "--sense"},
                  std::pair{!o.hidden.empty(), "--hidden"}}) {
                if (given) return std::string(name) + " needs --watch FILE or --net FILE";
            }
        }
    }
    if (o.overwrite && o.record.empty()) return "--overwrite needs --record OUT";
    // The watched episode has its own line and keys, and its own pacing.
    if (watching && o.hud) return "--hud is for the lab's crowd, not --watch";
    // The watched episode is the scored one, in the evolution tool's world.
    const WorldOptions lab;
    if (watching && (o.world.space != lab.space || o.world.threads != lab.threads ||
                     o.world.pacing != lab.pacing)) {
        return "--space, --threads and --step are for the lab's crowd; --watch plays the "
               "scored episode in its own world";
    }
    return "";
}

}  // namespace

int parseLabOptions(int argc, const char* const* argv, LabOptions& options) {
    CLI::App app{
        "gaitlab: humanoids with random networks in a shared world.\n"
        "Keys: h drops a humanoid, q quits; drag with the left button to turn the view.\n"
        "With --watch FILE: plays the episode `gaitevolve eval FILE` scores, in real time;\n"
        "r restarts it, p pauses and resumes, q quits. A FILE inside a run directory takes\n"
        "the run's settings from its run.json; options given win over them."};
    app.name("gaitlab");
    app.add_option("--watch", options.watch, "Network file to watch in its scored episode");
    app.add_option("--net", options.net,
                   "With --watch: lab|bench, the network's kind (default lab). Without: a "
                   "network file; every h drops a figure driven by a copy of it");
    std::string bodies;
    for (const std::string& name : builtInBodyNames()) bodies += name + "|";
    app.add_option("--body", options.body,
                   "With --watch: as gaitevolve (default sound). With --net FILE: the figure "
                   "dropped, in the lab's world (default lab). A built-in body or a body file")
        ->type_name(bodies + "FILE.json");
    addChoice(app, "--control", options.control, controlNames(),
              "With --watch: as gaitevolve (default target). With --net FILE: default torque, "
              "as the lab's figures");
    app.add_option("--sense", options.sense,
                   "With --watch or --net FILE: which of the body's sense sets the network "
                   "reads, as gaitevolve (default: the body's own, balance for sound and posture "
                   "for lab)")
        ->type_name("SET");
    app.add_option("--hidden", options.hidden,
                   "With --watch or --net FILE: the network's hidden layer sizes, as gaitevolve")
        ->type_name("N,N,...");
    addChoice(app, "--fitness", options.fitness, fitnessNames(),
              "With --watch: the fitness shown (default walk)");
    app.add_option("--start", options.start, "With --watch: the held-out start (default 0)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", options.seed,
                   "With --watch: run seed of the start (default: the run's, else 1)");
    app.add_option("--seconds", options.seconds, "With --watch: episode length (default 20)")
        ->check(CLI::Range(0.1, 3600.0));
    app.add_option("--trace", options.trace,
                   "With --watch: write every step's segment poses and torques to this CSV, as "
                   "gaitevolve eval --trace does, once the episode has ended");
    app.add_option("--record", options.record,
                   "With --watch: write the episode as a 60 fps video (.mp4, .mov, .mkv, "
                   ".webm, .avi, .gif) with ffmpeg, one frame per step, then quit");
    app.add_flag("--overwrite", options.overwrite,
                 "With --record: replace an existing video (once the new one is complete)");
    options.shell.programName = "gaitlab";
    addWindowOptions(app, options.shell, options.hud);
    addWorldOptions(app, options.world);
    if (const int status = parseCommandLine(app, argc, argv); status >= 0) return status;
    const std::string wrong = misuse(options);
    if (!wrong.empty()) {
        std::fprintf(stderr, "gaitlab: %s (see --help)\n", wrong.c_str());
        return kUsageError;
    }
    return -1;
}

}  // namespace gaitlab
