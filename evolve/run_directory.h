#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "evolve/evolution.h"
#include "io/file_handle.h"

namespace gaitlab {

// 1.2: checkpoints are records (io/record.h); 1.1 wrote them as text.
inline constexpr const char* kToolVersion = "gaitevolve 1.2";

// A run's directory: run.json (every setting, the seed, ODE's configuration
// and the tool's version), generations.csv, the checkpoint, champion.net and
// best/gNNNN.net. Every file but the csv is replaced whole and atomically;
// the csv grows a line per generation and is cut back to the checkpoint when
// a run resumes. Errors are FileError or std::invalid_argument with one line.
class RunDirectory {
  public:
    // A new run: creates the directory (and best/) if need be and refuses one
    // that already holds a run, so nothing written before is lost.
    static RunDirectory create(const std::string& path, const RunSettings& settings);
    // An existing run, for resume and eval.
    static RunDirectory open(const std::string& path);

    const std::string& path() const { return root; }
    const RunSettings& settings() const { return runSettings; }
    // What run.json records besides the settings.
    const std::string& odeConfiguration() const { return recordedOde; }
    const std::string& toolVersion() const { return recordedVersion; }

    // Continues the run with another body from now on: run.json and the
    // checkpoint's settings digest are rewritten. Throws
    // std::invalid_argument when the run's networks do not fit the body.
    void replaceBody(const BodyChoice& body);

    void writeCheckpoint(const Checkpoint& checkpoint) const;
    Checkpoint readCheckpoint() const;

    // Starts or continues generations.csv, keeping only the lines of
    // generations before `nextGeneration`.
    void openGenerations(long long nextGeneration);
    void appendGeneration(const GenerationRecord& record);

    // Everything a finished generation leaves: its best network (and the
    // champion, when that is a new best ever), its csv line, and `after`, the
    // checkpoint that follows it.
    void recordGeneration(const Evolution::Generation& generation, const Checkpoint& after);

    // A network file with its fitness, as the lab's network files are.
    void writeNetwork(const std::string& relative, const std::vector<float>& weights,
                      double fitness) const;
    static std::string bestFileName(long long generation);

    // The settings as run.json holds them, for comparing runs.
    static std::string settingsJson(const RunSettings& settings);

  private:
    explicit RunDirectory(std::string path) : root(std::move(path)) {}
    std::string file(const std::string& name) const { return root + "/" + name; }

    std::string root;
    void writeRunJson() const;

    RunSettings runSettings;
    std::string recordedOde;
    std::string recordedVersion;
    File generations;
};

// The CSV header, one column per GenerationRecord field.
extern const char* const kGenerationsHeader;

// The settings from a run.json text; throws std::invalid_argument.
RunSettings parseRunSettings(const std::string& json);

}  // namespace gaitlab
