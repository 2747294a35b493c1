#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "episode/run_file.h"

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
    CLI::App* command;
    std::string networkPath;
    int starts = 20;
    std::optional<long long> onlyStart;  // one start instead of 0 .. starts - 1
    EpisodeChoices choices;              // the run's settings where the file lies in a run
    std::string tracePath;               // empty: no trace
};

}  // namespace gaitlab
