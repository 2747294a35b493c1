#include "app/world_options.h"

#include <string>
#include <utility>
#include <vector>

namespace gaitlab {

namespace {

// An option whose value is one of `names` (listed in this order), stored as
// the name's value.
template <typename Kind>
CLI::Option* addChoice(CLI::App& app, const std::string& flag, Kind& target,
                       const std::vector<std::pair<std::string, Kind>>& names,
                       const std::string& help) {
    std::vector<std::string> words;
    std::string choices;
    for (const auto& [name, kind] : names) {
        words.push_back(name);
        choices += (choices.empty() ? "" : "|") + name;
    }
    return app
        .add_option_function<std::string>(
            flag,
            [&target, names](const std::string& value) {
                for (const auto& [name, kind] : names) {
                    if (name == value) target = kind;
                }
            },
            help)
        ->check(CLI::IsMember(words))
        ->option_text(choices);
}

}  // namespace

void addWorldOptions(CLI::App& app, WorldOptions& options) {
    addChoice<SpaceKind>(
        app, "--space", options.space,
        {{"simple", SpaceKind::Simple},
         {"hash", SpaceKind::Hash},
         {"sap", SpaceKind::SweepAndPrune}},
        "How collision finds the pairs that may touch: simple (every pair, the default), hash (a "
        "grid) or sap (sweep and prune). Another space visits the pairs in another order, so a "
        "run's trajectory differs from the default's.");
    app.add_option("--threads", options.threads,
                   "Threads that step the world's islands (1 to " +
                       std::to_string(kMaxStepThreads) +
                       ", default 1); collision stays on one thread. With more than one, "
                       "runs are not repeatable step for step.")
        ->check(CLI::Range(1, kMaxStepThreads))
        ->option_text("N");
    addChoice<StepPacing>(
        app, "--step", options.pacing,
        {{"measured", StepPacing::Measured}, {"fixed", StepPacing::Fixed}},
        "measured (default): each cycle steps the real time since the last one; fixed: steps of "
        "1/60 s, several per cycle when frames are slow (at most 8, the rest of a stall dropped), "
        "the remainder carried to the next cycle.");
}

WorldSettings withWorldOptions(WorldSettings row, const WorldOptions& options) {
    row.space = options.space;
    row.stepThreads = options.threads;
    return row;
}

ClockSettings withClockOptions(ClockSettings row, const WorldOptions& options) {
    row.pacing = options.pacing;
    return row;
}

}  // namespace gaitlab
