#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace gaitlab {

// gaitevolve plot: draws best, mean and median fitness per generation, and
// the validated score of a validating run, from DIR/generations.csv into a
// PNG (default DIR/fitness.png) with gnuplot.
class PlotCommand {
  public:
    // Adds the subcommand and its options to `app`, which fills this object.
    explicit PlotCommand(CLI::App& app);
    PlotCommand(const PlotCommand&) = delete;
    PlotCommand& operator=(const PlotCommand&) = delete;

    bool chosen() const { return command->parsed(); }
    // Returns the exit status; throws FileError or std::invalid_argument.
    int execute() const;

  private:
    CLI::App* command;
    std::string dir;
    std::string pngPath;  // empty: DIR/fitness.png
};

}  // namespace gaitlab
