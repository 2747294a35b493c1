#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "evolve/evolution.h"
#include "io/directory_lock.h"

namespace gaitlab {

// 1.2: checkpoints are records (io/record.h); 1.1 wrote them as text.
// 1.3: a checkpoint vouches for the rows of generations.csv it follows.
// 1.4: validated champions and training perturbations; runs of 1.3 go on
// exactly, without either.
// 1.5: confirmed champions, and a figure on a slope senses gravity, not the
// ground; runs of 1.4 go on exactly unless they train on slopes.
inline constexpr const char* kToolVersion = "gaitevolve 1.5";

// Whether this version reads a run `toolVersion` made; on flat ground it
// continues it as that version would have.
bool continuesRunsOf(const std::string& toolVersion);

// A run's directory: run.json (every setting, the seed, ODE's configuration
// and the tool's version), generations.csv, the checkpoint, champion.net and
// best/gNNNN.net, verdict.csv, and `lock`. Every file but the csv is replaced whole and
// atomically; the csv grows a line per generation, and the checkpoint says
// how much of it is the run's.
//
// One process writes a run directory at a time: create and open take the
// directory's lock (io/directory_lock.h), held while the object lives, and
// a second writer is refused naming the first one's pid. Under the lock,
// temporaries of this directory's own naming that a killed writer left
// ("checkpoint.tmp.Ab3xYz", "best/g0007.net.tmp.Qq81Zk") are removed.
//
// Errors are FileError (LockHeld for a directory in use), RecordError or
// std::invalid_argument, each one line.
class RunDirectory {
  public:
    // A new run: refuses a directory that holds any file a run writes
    // before touching it, so nothing written before is lost; then creates
    // the directory (and best/) if need be, takes its lock, and writes
    // run.json and generations.csv's header, each as a new file. The caller
    // writes the first checkpoint (writeFirstCheckpoint).
    static RunDirectory create(const std::string& path, const RunSettings& settings);
    // Refuses, as create would but touching nothing, a directory that holds
    // a run's files or that another process is writing.
    static void refuseToCreate(const std::string& path);
    // An existing run: its run.json, read and checked field by field. Reads
    // only; lockForWriting() before anything is written.
    static RunDirectory open(const std::string& path);
    // Takes the lock of a directory open() read, removes its stale
    // temporaries and checks that run.json is still what was read.
    void lockForWriting();

    RunDirectory(RunDirectory&&) noexcept;
    RunDirectory& operator=(RunDirectory&&) noexcept;
    ~RunDirectory();

    const std::string& path() const { return root; }
    const RunSettings& settings() const { return runSettings; }
    // What run.json records besides the settings.
    const std::string& odeConfiguration() const { return recordedOde; }
    const std::string& toolVersion() const { return recordedVersion; }

    // Continues the run with another body from now on: run.json and the
    // checkpoint's settings digest are rewritten. Throws
    // std::invalid_argument when the run's networks do not fit the body.
    void replaceBody(const BodyChoice& body);

    // Where the run stands: its checkpoint, checked against the run's
    // settings (no longer than the settings allow, no best network of
    // another length). A run that died before its first checkpoint stands
    // at generation 0 of its settings, so resuming it starts it; one that
    // has generations but no checkpoint is refused, as it cannot go on
    // where it stopped.
    Checkpoint readCheckpoint() const;
    bool hasCheckpoint() const;
    // The first checkpoint a run writes, as a new file.
    void writeFirstCheckpoint(Checkpoint checkpoint);
    void writeCheckpoint(const Checkpoint& checkpoint) const;

    // Continues generations.csv from `from`: cut back to the bytes it
    // vouches for, which must be there as the checkpoint saw them (rows
    // missing or changed are refused in one line), or begun afresh with
    // its header when `from` vouches for nothing (a run that had no
    // checkpoint). Recreates best/ if it was removed.
    void openGenerations(const Checkpoint& from);
    // A line for a generation. A csv deleted or replaced meanwhile is
    // written again from this directory's own copy first, with a notice.
    void appendGeneration(const GenerationRecord& record);

    // Everything a finished generation leaves: its best network (and the
    // champion, when the generation gives a new one), its csv line, and
    // `after`, the checkpoint that follows it, vouching for the csv with
    // that line.
    void recordGeneration(const Evolution::Generation& generation, Checkpoint after);

    // A network file with its fitness, as the lab's network files are.
    void writeNetwork(const std::string& relative, const std::vector<float>& weights,
                      double fitness) const;
    static std::string bestFileName(long long generation);

    // verdict.csv, how the champion met the walker's lines when the run
    // last ended at its budget (evolve/walker_lines.h): replaced whole, read
    // ("" when there is none) and removed once the run goes on.
    void writeVerdict(const std::string& csv) const;
    std::string readVerdict() const;
    void removeVerdict() const;

    // Where one-line notices go (a csv mended); nowhere by default.
    void onNotice(std::function<void(const std::string&)> notice) {
        this->notice = std::move(notice);
    }

    // The settings as run.json holds them, for comparing runs.
    static std::string settingsJson(const RunSettings& settings);

  private:
    explicit RunDirectory(std::string path);
    std::string file(const std::string& name) const { return root + "/" + name; }

    void takeLock();
    void removeStaleTemporaries() const;
    // The first file in the directory that shows a run got under way
    // (checkpoint, champion, csv rows, a best network), "" if none.
    std::string progressFile() const;
    void refuseAnotherRun() const;
    void writeRunJson(bool asNewFile) const;
    void startGenerations(bool asNewFile);
    void reopenGenerations();
    void mendGenerations();
    void closeGenerations();

    std::string root;
    std::unique_ptr<DirectoryLock> lock;
    RunSettings runSettings;
    std::string runJsonText;  // as open() read it
    std::string recordedOde;
    std::string recordedVersion;

    // generations.csv, open for appending, and what it holds: every byte
    // of it this process wrote or checked, kept so that a csv removed or
    // cut meanwhile is written again whole, and their checksum.
    int generationsFd = -1;
    std::string generationsCopy;
    std::uint32_t generationsChecksum = 0;
    std::function<void(const std::string&)> notice;
};

// The CSV header, one column per GenerationRecord field; a validating run's
// has kValidatedColumns after it.
extern const char* const kGenerationsHeader;
extern const char* const kValidatedColumns;

// The settings from a run.json text, every field checked for its type and
// range; throws std::invalid_argument (RunFileError naming the field).
RunSettings parseRunSettings(const std::string& json);

}  // namespace gaitlab
