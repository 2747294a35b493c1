/*
 * Turns gaitlab's command line into a LabOptions. CLI11 first parses and checks each option by
 * itself, writing straight into the fields; misuse then looks at the filled struct for
 * combinations that do not belong together. Its rules turn on the mode: watching files, dropping
 * figures from a network file, or the plain lab. Fields left unset matter, because an empty
 * optional or string is how misuse sees that an option was not given.
 */
#include "app/lab/lab_options.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/watch/watch_scene.h"
#include "app/window_cli.h"
#include "cli/command_line.h"
#include "cli/numbers.h"
#include "episode/cli/body_options.h"

namespace gaitlab {

namespace {

// What CLI11 cannot say alone: which options belong to which mode.
std::string misuse(const LabOptions& o) {
    const bool watching = !o.watch.empty();
    // Without --watch the same string is a file name, so the option itself cannot restrict it to
    // the kinds; an empty one passes.
    if (watching && !o.net.empty() && !kNetNames.find(o.net)) {
        return "--net: with --watch it names the network's kind, lab or bench, not '" + o.net + "'";
    }
    if (!watching) {
        const EpisodeChoices& e = o.episode;
        // Refused even beside --net FILE. The table's order decides which one is named: --seed and
        // --trace together are reported as --seed.
        const std::pair<bool, const char*> watchOnly[] = {
            {o.start.has_value(), "--start"},     {e.seed.has_value(), "--seed"},
            {e.seconds.has_value(), "--seconds"}, {e.fitness.has_value(), "--fitness"},
            {!o.trace.empty(), "--trace"},        {!o.record.empty(), "--record"},
        };
        for (const auto& [given, name] : watchOnly) {
            if (given) return std::string(name) + " needs --watch FILE";
        }
        // These suit a network file as well as a watched one, so they are refused only when both
        // are missing.
        if (o.net.empty()) {
            if (o.view) return "--view needs --watch FILE or --net FILE";
            for (const auto& [given, name] : {std::pair{e.body.has_value(), "--body"},
                                              std::pair{e.control.has_value(), "--control"},
                                              std::pair{e.sense.has_value(), "--sense"},
                                              std::pair{e.hidden.has_value(), "--hidden"}}) {
                if (given) return std::string(name) + " needs --watch FILE or --net FILE";
            }
        }
    }
    // Checked here because the option itself collects every --watch it meets, however many.
    if (o.watch.size() > static_cast<std::size_t>(WatchScene::kMostLanes)) {
        return "--watch: at most " + std::to_string(WatchScene::kMostLanes) +
               " networks side by side, not " + std::to_string(o.watch.size());
    }
    // A trace is one episode's, in gaitevolve eval's columns.
    if (o.watch.size() > 1 && !o.trace.empty()) return "--trace takes a single --watch FILE";
    // Enough to tie --overwrite to watching too: --record without --watch was already refused
    // above.
    if (o.overwrite && o.record.empty()) return "--overwrite needs --record OUT";
    // The watched episode has its own line and keys, and its own pacing.
    if (watching && o.hud) return "--hud is for the lab's crowd, not --watch";
    // The watched episode is the scored one, in the evolution tool's world.
    const WorldOptions lab;
    // Compared by value with a default-constructed WorldOptions, so an option that repeats its
    // default passes as if not given.
    if (watching && (o.world.space != lab.space || o.world.threads != lab.threads ||
                     o.world.pacing != lab.pacing || o.world.slab != lab.slab)) {
        return "--space, --threads, --step and --slab are for the lab's crowd; --watch plays "
               "the scored episode in its own world";
    }
    return "";
}

}  // namespace

// Registers every option against its field, parses, then checks the combinations. After help or an
// error the fields may be partly filled, so a caller uses options only when the return is empty.
std::optional<int> parseLabOptions(int argc, const char* const* argv, LabOptions& options) {
    // The limit of four is plain text here and in the help of --watch, while misuse takes it from
    // WatchScene::kMostLanes; a change there has to be carried over by hand.
    CLI::App app{
        "gaitlab: humanoids with random networks in a shared world.\n"
        "Keys: h drops a humanoid, q quits; drag with the left button to turn the view.\n"
        "With --watch FILE: plays the episode `gaitevolve eval FILE` scores, in real time;\n"
        "r restarts it, p pauses and resumes, v changes the view, the arrow keys push the\n"
        "figure (+ and - change how hard), q quits. A figure that senses commands walks\n"
        "its start's until i and k ask it faster and slower, j and l to turn left and right\n"
        "and space to stand still; r then replays what it was asked, keys and all.\n"
        "A FILE inside a run directory takes the run's settings from its run.json;\n"
        "options given win over them. Up to four --watch FILEs play side by side on one\n"
        "start.\n"
        "With --net FILE of a run directory (or with --body): every h stands one more of its\n"
        "figures in the world it was evolved in, on endless ground, the view following.\n"
        "Figures that sense commands all walk under one, which i, k, j, l and space change\n"
        "as with --watch."};
    app.name("gaitlab");
    // expected(1) lets each --watch take one file, where a vector option would otherwise go on
    // taking the words after it. TakeAll keeps the repeats in the order given, so --watch a
    // --watch b gives a, then b.
    app.add_option("--watch", options.watch,
                   "Network file to watch in its scored episode; up to 4 side by side")
        ->type_name("FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--net", options.net,
                   "With --watch: lab|bench, the network's kind (default lab). Without: a "
                   "network file; every h drops a figure driven by a copy of it, in the world "
                   "it was evolved in when FILE lies in a run directory or --body is given");
    // A reference and not a copy: CLI11 keeps hold of the fields registered below and fills them
    // during the parse, so they have to be the caller's own.
    EpisodeChoices& episode = options.episode;
    addBodyOption(
        app, episode.body,
        "With --watch: as gaitevolve (default: the run's, else walker). With --net FILE: the "
        "figure dropped, in the world its body was evolved in (default: the run's, else the "
        "lab's figure in the lab's world). A built-in body or a body file");
    addChoice(app, "--control", episode.control, kControlNames,
              "With --watch, or --net FILE of a run or a --body: as gaitevolve (default: the "
              "run's, else as the body's channels say). With --net FILE alone: default torque, "
              "as the lab's figures");
    app.add_option("--sense", episode.sense,
                   "With --watch or --net FILE: which of the body's sense sets the network "
                   "reads, as gaitevolve (default: the body's own)")
        ->type_name("SET");
    addHiddenOption(app, episode.hidden,
                    "With --watch or --net FILE: the network's hidden layer sizes, as gaitevolve");
    addChoice(app, "--fitness", episode.fitness, kFitnessNames,
              "With --watch: the fitness shown (default walk)");
    // The default is only named in the help: start stays unset when not given, which lets misuse
    // tell --start 0 without --watch from no --start at all.
    app.add_option("--start", options.start, "With --watch: the held-out start (default 0)")
        ->check(wholeWithin(0, kLastStart));
    app.add_option("--seed", episode.seed,
                   "With --watch: run seed of the start (default: the run's, else 1)")
        ->check(seedDigits());
    app.add_option("--seconds", episode.seconds, "With --watch: episode length (default 20)")
        ->check(realWithin(kShortestEpisode, kLongestEpisode));
    app.add_option("--trace", options.trace,
                   "With --watch: write every step's segment poses and torques to this CSV, as "
                   "gaitevolve eval --trace does, once the episode has ended");
    app.add_option("--record", options.record,
                   "With --watch: write the episode as a 60 fps video (.mp4, .mov, .mkv, "
                   ".webm, .avi, .gif) with ffmpeg, one frame per step, then quit");
    app.add_flag("--overwrite", options.overwrite,
                 "With --record: replace an existing video (once the new one is complete)");
    addChoice(app, "--view", options.view, kCameraViewNames,
              "With --watch: the first camera; v moves on to the next. With --net FILE of a "
              "run or a --body: the camera that follows the standing figures. " +
                  choiceHelp(kCameraViewNames, CameraView::Side));
    options.shell.programName = "gaitlab";
    addWindowOptions(app, options.shell, options.hud);
    addWorldOptions(app, options.world);
    if (const std::optional<int> exit = parseCommandLine(app, argc, argv, "gaitlab")) return exit;
    // Counted after the parse, since options.world alone cannot tell --step given with its default
    // value from no --step.
    options.stepGiven = app.count("--step") > 0;
    options.slabGiven = app.count("--slab") > 0;
    // Reached only after a successful parse, so misuse can take it that each value has passed its
    // own check.
    const std::string wrong = misuse(options);
    if (!wrong.empty()) {
        std::fprintf(stderr, "gaitlab: %s (see --help)\n", wrong.c_str());
        return kUsageError;
    }
    return std::nullopt;
}

}  // namespace gaitlab
