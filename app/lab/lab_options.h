#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shell_options.h"
#include "app/world_options.h"
#include "episode/run_file.h"

namespace gaitlab {

// What gaitlab's command line asks for. The defaults are the lab as it has
// always been; every option only adds behaviour.
struct LabOptions {
    // --watch FILE: play the episode `gaitevolve eval FILE` scores instead of
    // the lab; given up to four times, the networks side by side on one start.
    std::vector<std::string> watch;
    // With --watch, the network's kind (lab|bench); without, a network file
    // whose copies drive the figures every h drops.
    std::string net;
    // As gaitevolve eval takes them; unset when not given, so that a run's
    // run.json can fill them in. Its net stays unset: --net is the string
    // above. Without --watch, only body, control, sense and hidden, for --net
    // FILE.
    EpisodeChoices episode;
    std::optional<long long> start;
    std::string trace;   // --trace FILE.csv, with --watch
    std::string record;  // --record OUT.mp4, with --watch
    bool overwrite = false;
    // --view, with --watch: the first camera (side when not given).
    std::optional<CameraView> view;
    ShellOptions shell;  // --draw, --fps
    bool hud = false;    // --hud: the display line and its keys
    WorldOptions world;  // --space, --threads, --step
    // Whether --step or --slab was given at all: an evolved network's world
    // has its own step and ground, and refuses them.
    bool stepGiven = false;
    bool slabGiven = false;
};

// Reads the command line. Nothing when the program should go on with
// `options`; otherwise --help was printed (0) or one line saying what is
// wrong went to standard error (non-zero), and the caller exits with it.
std::optional<int> parseLabOptions(int argc, const char* const* argv, LabOptions& options);

}  // namespace gaitlab
