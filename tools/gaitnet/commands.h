#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace gaitlab {

// gaitnet's commands, each its options and its action. A constructor adds
// the subcommand to `app`, which fills the object; execute() throws
// UsageError, FileError or NetworkFileError, which main turns into the exit
// status.

// new: a random network file on standard output.
class NewCommand {
  public:
    explicit NewCommand(CLI::App& app);
    bool chosen() const { return command->parsed(); }
    void execute() const;

  private:
    CLI::App* command;
    std::string hiddenText = "1,5";
    int inputCount = 9;
    int outputCount = 8;
    std::int64_t seed = 1;
};

// offspring: the file of a network's mutated offspring on standard output.
class OffspringCommand {
  public:
    explicit OffspringCommand(CLI::App& app);
    bool chosen() const { return command->parsed(); }
    void execute() const;

  private:
    CLI::App* command;
    std::string path;
    std::string expectText;
    std::int64_t seed = 1;
};

// breed: two child files from two parents of one shape.
class BreedCommand {
  public:
    explicit BreedCommand(CLI::App& app);
    bool chosen() const { return command->parsed(); }
    void execute() const;

  private:
    CLI::App* command;
    std::string parentPathA, parentPathB, childPathA, childPathB;
    std::string expectText;
    std::int64_t seed = 1;
};

// show: a network file's shape, fitness and weights.
class ShowCommand {
  public:
    explicit ShowCommand(CLI::App& app);
    bool chosen() const { return command->parsed(); }
    void execute() const;

  private:
    CLI::App* command;
    std::string path;
    std::string expectText;
};

}  // namespace gaitlab
