#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "episode/run_file.h"
#include "evolve/robustness_suite.h"

namespace gaitlab {

// gaitevolve eval: scores a network file on held-out starts and prints one
// line per start and a summary; writes the trajectories when asked.
class EvalCommand {
  public:
    // Adds the subcommand and its options to `app`, which fills this object.
    explicit EvalCommand(CLI::App& app);
    EvalCommand(const EvalCommand&) = delete;
    EvalCommand& operator=(const EvalCommand&) = delete;

    bool chosen() const { return command->parsed(); }
    // Returns the exit status; throws what the episode and file readers throw.
    int execute() const;

  private:
    // --suite: the robustness suite's table and suite.csv instead of one
    // line a start.
    int executeSuite(const RecordedEpisode& chosen, const std::vector<float>& weights) const;

    CLI::App* command;
    std::string networkPath;
    int starts = 20;
    std::optional<long long> onlyStart;  // one start instead of 0 .. starts - 1
    EpisodeChoices choices;              // the run's settings where the file lies in a run
    std::string tracePath;               // empty: no trace
    std::string commandsPath;            // empty: each start's commands as drawn
    std::optional<SuitePart> suite;
    std::string csvPath;  // the suite's csv; empty: suite.csv beside the network
    int workers = 0;
    CLI::Option* startsOption = nullptr;
};

}  // namespace gaitlab
