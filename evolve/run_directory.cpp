/*
 * Keeps a training run on disk so that a process killed part way leaves files from which the run
 * can go on. Most files are replaced whole and atomically; generations.csv is appended to instead,
 * and the checkpoint records how many of its bytes, with which checksum, belong to the run. A new
 * run goes through create and writeFirstCheckpoint, a resumed one through open, lockForWriting,
 * readCheckpoint and openGenerations, and recordGeneration then serves both. The csv's descriptor,
 * the copy of its bytes and their checksum must stay in step: startGenerations and openGenerations
 * set them, appendGeneration extends them, and mendGenerations rewrites the file from the copy.
 */
#include "evolve/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <ode/ode.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "brain/neuralnet.h"
#include "episode/run_file.h"
#include "evolve/run_setting_rows.h"
#include "io/atomic_write.h"
#include "io/checksum.h"
#include "io/file_error.h"
#include "io/record.h"
#include "io/regular_file.h"

namespace gaitlab {

// The 16 names stand in the order appendGeneration prints its values, so a column added here needs
// its value there. No newline yet, as headerLine may put more columns after it.
const char* const kGenerationsHeader =
    "generation,evaluations,wall_seconds,best,mean,median,worst,step_size,best_ever,fell,flew,"
    "invalid,skated,best_min,population,restarts";
// Starts with a comma because it is joined straight onto the header, as kSearchColumns is; the row
// has these two values before the search ones.
const char* const kValidatedColumns = ",validated,validated_best_ever";
const char* const kSearchColumns = ",search,search_champion,work_hours";

// Whole strings are compared, so an empty or unknown version is not continued. readCheckpoint also
// uses this to decide whether the recorded version can be named as the writer of a checkpoint it
// cannot read.
bool continuesRunsOf(const std::string& toolVersion) {
    return toolVersion == kToolVersion || toolVersion == "gaitevolve 1.4" ||
           toolVersion == "gaitevolve 1.3";
}

namespace {

using nlohmann::json;

constexpr const char* kCheckpointFile = "checkpoint";
constexpr const char* kGenerationsFile = "generations.csv";
constexpr const char* kLockFile = "lock";
constexpr const char* kVerdictFile = "verdict.csv";
// No row of generations.csv is longer: 21 numbers, none wider than 24.
constexpr std::uint64_t kLongestRow = 640;

// Gives one of four headers. progressFile compares a csv with all four, and readCheckpoint takes
// the shortest as the least a checkpoint can vouch for.
std::string headerLine(bool validated, bool searches) {
    return std::string(kGenerationsHeader) + (validated ? kValidatedColumns : "") +
           (searches ? kSearchColumns : "") + "\n";
}
// The two conditions must stay the same as those in appendGeneration, or rows and header would
// differ in width. A single search gets no search columns.
std::string headerLine(const RunSettings& settings) {
    return headerLine(settings.validated > 0, settings.searches > 1);
}

// Makes one level only, so the parent must exist. A directory already there is accepted.
void makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        throw fileError("cannot create", path, errno);
    }
    // EEXIST says only that the name is taken, perhaps by a plain file. stat follows links, so a
    // link to a directory passes.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw FileError("cannot create " + path + ": not a directory");
    }
}

// lstat does not follow links, so a link that points nowhere still counts as a file in the way of
// a new run.
bool exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// create and writeFirstCheckpoint pass asNewFile, as their files should not be there yet; the
// other callers mean to replace what is.
void writeWhole(const std::string& path, const std::string& bytes, bool asNewFile) {
    const auto write = [&bytes](std::FILE* out) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    };
    if (asNewFile) {
        writeNewFileAtomically(path, write);
    } else {
        writeFileAtomically(path, write);
    }
}

// The names in `dir`, or none when it cannot be listed.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(dir.c_str());
    // A missing best/ therefore reads as an empty one, which progressFile and
    // removeStaleTemporaries rely on.
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// "g0007.net": a best network's name, four or more digits.
bool isBestNetworkName(const std::string& name) {
    // 9 is the shortest such name: 'g', four digits and ".net".
    if (name.size() < 9 || name[0] != 'g' || name.compare(name.size() - 4, 4, ".net") != 0) {
        return false;
    }
    // The first character after 'g' that is no digit must be the dot of ".net": at 5 in
    // "g0007.net", which is 9 - 4. "g00a7.net" stops at 3 and is refused.
    return name.find_first_not_of("0123456789", 1) == name.size() - 4;
}

// PendingFile's temporary of one of `targets`: "<target>.tmp." and six
// letters or digits.
bool isTemporaryOf(const std::string& name, const std::function<bool(const std::string&)>& target) {
    // "checkpoint.tmp.Ab3xYz" has 21 characters, so ".tmp." is looked for at 21 - 11 = 10 and
    // `target` is asked about "checkpoint".
    constexpr std::size_t kSuffix = 11;  // ".tmp." and six characters
    if (name.size() <= kSuffix || name.compare(name.size() - kSuffix, 5, ".tmp.") != 0) {
        return false;
    }
    const std::string letters = name.substr(name.size() - 6);
    for (char c : letters) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    // The target must be a name the run itself writes, so that somebody else's temporary in the
    // directory is not deleted.
    return target(name.substr(0, name.size() - kSuffix));
}

// A file added to the run's top directory and written atomically belongs here too, or the
// temporaries a killed writer leaves of it are never removed.
bool isTopFile(const std::string& name) {
    return name == "run.json" || name == kCheckpointFile || name == kGenerationsFile ||
           name == "champion.net" || name == kVerdictFile;
}

// This object is both what run.json stores and what the checkpoint's settings digest is taken
// from, so a field added or renamed changes the digest of the same settings. The order of writing
// does not matter, as nlohmann::json keeps its keys sorted.
json settingsObject(const RunSettings& s) {
    json settings{{"init_weights", s.initialMean}};
    writeEpisodeFields(settings, s.episode);
    writeSettings(ownRunSettingRows(), s, settings);
    return settings;
}

// Bytes of a file's start, and how long the whole file is; refuses anything
// but a regular file without waiting on it.
struct FileStart {
    std::string bytes;
    std::uint64_t size = 0;
};
// Asking for more than the file holds is no error: `bytes` is then the whole file, and callers
// compare its length with `size` to tell.
FileStart readStart(const std::string& path, std::uint64_t count) {
    const File file = openRegularFile(path);
    struct stat status;
    if (::fstat(fileno(file.get()), &status) != 0) throw fileError("cannot read", path, errno);
    FileStart start;
    start.size = static_cast<std::uint64_t>(status.st_size);
    start.bytes.resize(static_cast<std::size_t>(std::min(count, start.size)));
    const std::size_t got = std::fread(start.bytes.data(), 1, start.bytes.size(), file.get());
    // A file that shrank after fstat ends early without an errno of its own, so EIO stands in for
    // the reason.
    if (got != start.bytes.size()) throw fileError("cannot read", path, errno ? errno : EIO);
    return start;
}

// The settings of the sideways hold, which training once had (--train-hold
// and what shaped it): a run made with any of them cannot go on as it was.
constexpr const char* kRetiredHoldKeys[] = {"train_hold",       "train_hold_generations",
                                            "train_hold_from",  "train_hold_cost",
                                            "train_hold_slack", "train_unheld_starts"};

// The generations a checkpoint's csv bytes hold, for messages.
std::string generationsBefore(long long generation) {
    // A checkpoint's generation is the next one to run, so 3 means that generations 0 to 2 are in
    // the csv.
    if (generation == 0) return "no generations";
    if (generation == 1) return "generation 0";
    return "generations 0 to " + std::to_string(generation - 1);
}

}  // namespace

// Only stores the path; nothing on disk is read or locked until create or open goes on.
RunDirectory::RunDirectory(std::string path) : root(std::move(path)) {}
RunDirectory::RunDirectory(RunDirectory&& other) noexcept
    : root(std::move(other.root)),
      lock(std::move(other.lock)),
      runSettings(std::move(other.runSettings)),
      runJsonText(std::move(other.runJsonText)),
      recordedOde(std::move(other.recordedOde)),
      recordedVersion(std::move(other.recordedVersion)),
      generationsFd(other.generationsFd),
      generationsCopy(std::move(other.generationsCopy)),
      generationsChecksum(other.generationsChecksum),
      notice(std::move(other.notice)) {
    // Moving an int leaves the old value behind, and both destructors would then close the same
    // descriptor.
    other.generationsFd = -1;
}
RunDirectory& RunDirectory::operator=(RunDirectory&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak once overwritten. It is closed while this object's
        // old lock is still held, since that lock goes only when `lock` is assigned below.
        closeGenerations();
        root = std::move(other.root);
        lock = std::move(other.lock);
        runSettings = std::move(other.runSettings);
        runJsonText = std::move(other.runJsonText);
        recordedOde = std::move(other.recordedOde);
        recordedVersion = std::move(other.recordedVersion);
        generationsFd = other.generationsFd;
        generationsCopy = std::move(other.generationsCopy);
        generationsChecksum = other.generationsChecksum;
        notice = std::move(other.notice);
        other.generationsFd = -1;
    }
    return *this;
}
RunDirectory::~RunDirectory() { closeGenerations(); }

void RunDirectory::closeGenerations() {
    if (generationsFd >= 0) ::close(generationsFd);
    // The reset makes a second call harmless, as when reopenGenerations fails and the destructor
    // runs later.
    generationsFd = -1;
}

std::string RunDirectory::settingsJson(const RunSettings& settings) {
    return settingsObject(settings).dump();
}

RunSettings parseRunSettings(const std::string& text) {
    const json all = parseRunJson(text);
    const JsonField j = runJsonTop(all).at("settings");
    // Checked before the other fields are read, so that such a run is refused with advice on how
    // to resume it.
    for (const char* key : kRetiredHoldKeys) {
        if (j.has(key)) {
            j.at(key).fail(
                "the run trains under the sideways hold, which this gaitevolve no longer has; "
                "resume it with the gaitevolve that made it");
        }
    }
    RunSettings s;
    s.episode = readEpisodeFields(j);
    readSettings(ownRunSettingRows(), j, s);
    // The network's shape follows from the episode and the run's own settings, so both must be
    // read before the weights can be counted.
    const std::size_t weights = static_cast<std::size_t>(evolvedNetwork(s).shape.weightCount());
    const JsonField initial = j.at("init_weights");
    s.initialMean = initial.reals(weights);
    // An empty list is allowed and means that no initial weights were given; otherwise there must
    // be exactly one number per weight.
    if (!s.initialMean.empty() && s.initialMean.size() != weights) {
        initial.fail(std::to_string(s.initialMean.size()) + " weights; the run's networks have " +
                     std::to_string(weights));
    }
    return s;
}

// The lock must come before the removal, or the temporary of a writer still at work could be
// deleted just before its rename.
void RunDirectory::takeLock() {
    lock = std::make_unique<DirectoryLock>(root, kLockFile);
    removeStaleTemporaries();
}

void RunDirectory::removeStaleTemporaries() const {
    // Only a writer makes them, and the lock says none but this one is left.
    for (const std::string& name : namesIn(root)) {
        // A failed unlink is ignored: a leftover matches none of the names progressFile looks for,
        // so it cannot pass for a run's progress.
        if (isTemporaryOf(name, isTopFile)) ::unlink(file(name).c_str());
    }
    for (const std::string& name : namesIn(file("best"))) {
        if (isTemporaryOf(name, isBestNetworkName)) ::unlink(file("best/" + name).c_str());
    }
}

// run.json is not counted as progress, because create writes it before the run has done anything.
// refuseAnotherRun looks for it separately, and readCheckpoint takes an empty answer as leave to
// start from nothing.
std::string RunDirectory::progressFile() const {
    for (const char* name : {kCheckpointFile, "champion.net"}) {
        if (exists(file(name))) return name;
    }
    // A csv of its header alone is what a run leaves before its first
    // checkpoint.
    if (exists(file(kGenerationsFile))) {
        // Stays false when the csv cannot be read, so a file of unknown content counts as progress
        // and is not written over.
        bool bare = false;
        try {
            const FileStart start =
                readStart(file(kGenerationsFile), headerLine(true, true).size());
            // At most the longest header was read, so equal sizes mean that the file has nothing
            // beyond what was compared. Any header will do, since the run's settings may not be
            // known here: refuseToCreate asks with a bare path.
            bare = start.bytes.size() == start.size;
            if (bare) {
                bool header = false;
                for (const bool validated : {false, true}) {
                    for (const bool searches : {false, true}) {
                        header = header || start.bytes == headerLine(validated, searches);
                    }
                }
                bare = header;
            }
        } catch (const FileError&) {
        }
        if (!bare) return kGenerationsFile;
    }
    for (const std::string& name : namesIn(file("best"))) {
        if (isBestNetworkName(name)) return "best/" + name;
    }
    return "";
}

// Looks from the strongest sign of a run to the weakest, so the message names a checkpoint rather
// than run.json when both are there.
void RunDirectory::refuseAnotherRun() const {
    const bool started = exists(file("run.json"));
    std::string held = progressFile();
    if (held.empty() && started) held = "run.json";
    if (held.empty()) {
        // Neither is a run's, but a new run would write both.
        if (exists(file(kGenerationsFile))) held = kGenerationsFile;
        // A directory best/ without networks is no obstacle, but anything else of that name would
        // make create fail half way.
        if (exists(file("best")) && !std::filesystem::is_directory(file("best"))) held = "best";
    }
    if (held.empty()) return;
    // Only a directory with run.json can be resumed, so only then is resuming suggested.
    if (started) {
        throw std::invalid_argument(root + " already holds a run (" + held +
                                    "); continue it with: gaitevolve resume " + root);
    }
    throw std::invalid_argument(root + " holds " + held +
                                ", which a new run would write; choose another directory");
}

// The temporary object takes no lock and writes nothing, so this can be called before a run is set
// up.
void RunDirectory::refuseToCreate(const std::string& path) {
    DirectoryLock::refuseIfHeld(path, kLockFile);
    RunDirectory(path).refuseAnotherRun();
}

RunDirectory RunDirectory::create(const std::string& path, const RunSettings& settings) {
    RunDirectory dir(path);
    // Refused before anything is touched, and again under the lock, which
    // another writer may have held meanwhile.
    refuseToCreate(path);
    // The lock file lies inside the directory, so the directory has to exist before takeLock.
    makeDirectory(path);
    dir.takeLock();
    dir.refuseAnotherRun();
    makeDirectory(dir.file("best"));
    // These three fields must be set before the writes below, which take their content from them.
    dir.runSettings = settings;
    dir.recordedOde = dGetConfiguration();
    dir.recordedVersion = kToolVersion;
    // run.json goes first: a run killed right after it can still be opened, and readCheckpoint and
    // openGenerations then start it from nothing.
    dir.writeRunJson(true);
    dir.startGenerations(true);
    return dir;
}

void RunDirectory::writeRunJson(bool asNewFile) const {
    // The recorded version and ODE configuration are written, not the current ones, so a run whose
    // body is replaced still says what it was made with.
    const json run{
        {"tool", recordedVersion}, {"ode", recordedOde}, {"settings", settingsObject(runSettings)}};
    writeWhole(file("run.json"), run.dump(2) + "\n", asNewFile);
}

// Needs the lock, as it rewrites files. The weights already evolved are kept, so the new body must
// give a network of the same shape.
void RunDirectory::replaceBody(const BodyChoice& body) {
    RunSettings changed = runSettings;
    changed.episode.body = body;
    const NetworkShape was = evolvedNetwork(runSettings).shape;
    const NetworkShape now = evolvedNetwork(changed).shape;
    if (now != was) {
        throw std::invalid_argument("the networks of " + root + " read " +
                                    std::to_string(was.inputCount) + " inputs and drive " +
                                    std::to_string(was.outputCount) + " outputs; body '" +
                                    body.name + "' has " + std::to_string(now.inputCount) +
                                    " and " + std::to_string(now.outputCount));
    }
    // Asked first because readCheckpoint also returns a starting checkpoint when there is no file,
    // and that one should not be written out.
    const bool held = hasCheckpoint();
    // Read while runSettings is still the old one, since the limits it is checked against come
    // from the settings it was written under.
    Checkpoint checkpoint = readCheckpoint();
    // Without the new digest the checkpoint would belong to other settings than run.json holds.
    // Its csv length and checksum stay, as the csv does not change.
    checkpoint.settingsDigest = fnv1a64(settingsJson(changed));
    runSettings = changed;
    writeRunJson(false);
    if (held) writeCheckpoint(checkpoint);
}

// Refuses a directory in use but does not hold the lock itself. The text of run.json is kept so
// that lockForWriting can tell whether it changed in between.
RunDirectory RunDirectory::open(const std::string& path) {
    RunDirectory dir(path);
    DirectoryLock::refuseIfHeld(path, kLockFile);
    const std::string runJson = dir.file("run.json");
    dir.runJsonText = readRunJson(runJson);
    try {
        dir.runSettings = parseRunSettings(dir.runJsonText);
        const json all = parseRunJson(dir.runJsonText);
        const JsonField top = runJsonTop(all);
        // Both fields may be absent; an empty version keeps readCheckpoint from naming a version
        // in its messages.
        dir.recordedOde = top.has("ode") ? top.at("ode").text() : "";
        dir.recordedVersion = top.has("tool") ? top.at("tool").text() : "";
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(runJson + ": " + error.what());
    }
    return dir;
}

void RunDirectory::lockForWriting() {
    takeLock();
    // open read the file without the lock, so another process may have changed the body since. The
    // text is compared byte for byte, under the lock.
    if (readRunJson(file("run.json")) != runJsonText) {
        throw std::invalid_argument(file("run.json") +
                                    ": changed while it was being read; try again");
    }
}

bool RunDirectory::hasCheckpoint() const { return exists(file(kCheckpointFile)); }

// Fills in the csv's length and checksum itself, so generations.csv must have been started, as
// create does.
void RunDirectory::writeFirstCheckpoint(Checkpoint checkpoint) {
    checkpoint.generationsBytes = generationsCopy.size();
    checkpoint.generationsChecksum = generationsChecksum;
    writeWhole(file(kCheckpointFile), checkpointRecord(checkpoint), true);
}

// Writes what it is given: the caller must already have set the csv's length and checksum, as
// recordGeneration does.
void RunDirectory::writeCheckpoint(const Checkpoint& checkpoint) const {
    writeWhole(file(kCheckpointFile), checkpointRecord(checkpoint), false);
}

Checkpoint RunDirectory::readCheckpoint() const {
    const std::string path = file(kCheckpointFile);
    if (!hasCheckpoint()) {
        const std::string progress = progressFile();
        if (!progress.empty()) {
            throw std::invalid_argument(path + ": missing, though the run has gone on (" +
                                        progress + "), so it cannot continue where it stopped");
        }
        // Died before its first checkpoint: it starts from nothing.
        Checkpoint start;
        // The digest makes this starting point agree with the run's settings just as a checkpoint
        // read from disk would.
        start.settingsDigest = fnv1a64(settingsJson(runSettings));
        return start;
    }
    const std::string bytes = readRegularFile(path, checkpointByteLimit(runSettings));
    const long long weights = evolvedNetwork(runSettings).shape.weightCount();
    Checkpoint checkpoint;
    try {
        checkpoint = parseCheckpoint(bytes, path, weights);
    } catch (const EarlierFormatError& error) {
        // run.json says which version that was, unless it was edited to this one.
        if (recordedVersion.empty() || continuesRunsOf(recordedVersion)) throw;
        throw RecordError(path + ": written by " + recordedVersion + " (text format " +
                          error.format() + "); resume it with that version");
    } catch (const RecordError&) {
        const std::optional<std::uint32_t> version = framedRecordVersion(bytes, "checkpoint");
        // A readable format number outside the supported range means another version wrote the
        // file. Without a number, or with one in range, the record itself is at fault and the
        // first error stands.
        if (!version || (*version >= kOldestCheckpointVersion && *version <= kCheckpointVersion)) {
            throw;
        }
        // A recorded version that this one continues cannot explain a foreign format, so it is not
        // named.
        const std::string by = recordedVersion.empty() || continuesRunsOf(recordedVersion)
                                   ? std::string("another gaitevolve")
                                   : recordedVersion;
        throw RecordError(path + ": written by " + by + " (checkpoint format " +
                          std::to_string(*version) + "; this one reads formats " +
                          std::to_string(kOldestCheckpointVersion) + " to " +
                          std::to_string(kCheckpointVersion) + "); resume it with that version");
    }
    // At least the shorter header (openGenerations names a header of other
    // columns) and at most the run's own, longer with validation, and its
    // rows: a run stopped inside generation 0 vouches for its header alone.
    const std::uint64_t header = headerLine(false, false).size();
    // The plain header is 133 bytes with its newline, so a plain run at generation 3 may vouch for
    // at most 133 + 3 * 640 = 2053 bytes. This catches a length that does not fit the generation
    // before openGenerations reads that much.
    const std::uint64_t most = headerLine(runSettings).size() +
                               kLongestRow * static_cast<std::uint64_t>(checkpoint.generation);
    if (checkpoint.generationsBytes < header || checkpoint.generationsBytes > most) {
        throw RecordError(path +
                          ": generations-bytes: " + std::to_string(checkpoint.generationsBytes) +
                          " is not from " + std::to_string(header) + " to " + std::to_string(most) +
                          " for " + generationsBefore(checkpoint.generation));
    }
    return checkpoint;
}

// Copy, file and checksum are set from the same header, and the file is opened last because an
// atomic write puts a new file under the name.
void RunDirectory::startGenerations(bool asNewFile) {
    generationsCopy = headerLine(runSettings);
    writeWhole(file(kGenerationsFile), generationsCopy, asNewFile);
    generationsChecksum = crc32(generationsCopy);
    reopenGenerations();
}

// Has to follow each whole rewrite of the csv, since the old descriptor still leads to the file
// that was replaced.
void RunDirectory::reopenGenerations() {
    closeGenerations();
    const std::string path = file(kGenerationsFile);
    // O_APPEND puts each row at the current end of the file. O_NONBLOCK keeps open from waiting on
    // a pipe of this name, and O_NOCTTY from adopting a terminal.
    generationsFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (generationsFd < 0) throw fileError("cannot write", path, errno);
    struct stat status;
    // The descriptor is checked, not the path, so it is the opened file itself that is known to be
    // regular.
    if (::fstat(generationsFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        closeGenerations();
        throw FileError("cannot write " + path + ": not a regular file");
    }
}

// All checks come before the file is cut, so a csv that is refused stays as it was found.
void RunDirectory::openGenerations(const Checkpoint& from) {
    makeDirectory(file("best"));
    if (from.generationsBytes == 0) {
        startGenerations(false);
        return;
    }
    const std::string path = file(kGenerationsFile);
    const std::string vouched = generationsBefore(from.generation);
    FileStart start;
    try {
        // Only the vouched bytes are read, while `size` tells of the whole file: less than vouched
        // means lost rows, more means rows to drop.
        start = readStart(path, from.generationsBytes);
    } catch (const FileError& error) {
        throw FileError(std::string(error.what()) + "; the checkpoint vouches for " + vouched +
                        " in it");
    }
    if (start.size < from.generationsBytes) {
        throw std::invalid_argument(
            path + ": " + std::to_string(start.size) + " bytes, short of the " +
            std::to_string(from.generationsBytes) + " that hold " + vouched +
            " as the checkpoint wrote them: rows are missing, so the run will not go on "
            "(put the file back, or start the run again)");
    }
    if (crc32(start.bytes) != from.generationsChecksum) {
        throw std::invalid_argument(
            path + ": its first " + std::to_string(from.generationsBytes) + " bytes (" + vouched +
            ") are not the ones the checkpoint vouches for, so the run will not go on "
            "(put the file back, or start the run again)");
    }
    // Validation turned on or off in run.json, and forced: its columns
    // would follow rows without them.
    const std::string header = headerLine(runSettings);
    // The header ends in a newline, so a csv with more columns fails as well: where a plain header
    // has its newline, such a file has a comma.
    if (start.bytes.compare(0, header.size(), header) != 0) {
        throw std::invalid_argument(path +
                                    ": its columns do not match run.json's validate, "
                                    "so the run will not go on");
    }
    // Rows after the vouched ones belong to a generation the checkpoint
    // missed, which runs again, or are damage: either way they go.
    if (start.size > from.generationsBytes) {
        // With 900 bytes vouched for and 1010 in the file, the last 110 go, and the generation
        // they came from adds its row again.
        if (::truncate(path.c_str(), static_cast<off_t>(from.generationsBytes)) != 0) {
            throw fileError("cannot cut back", path, errno);
        }
    }
    generationsCopy = std::move(start.bytes);
    // The sum was just found equal, so it can be taken over and later rows added to it.
    generationsChecksum = from.generationsChecksum;
    reopenGenerations();
    // Puts the cut on disk before new rows follow it.
    if (::fsync(generationsFd) != 0) throw fileError("cannot write", path, errno);
}

// Runs before each append and needs an open csv. The copy does not yet hold the new row, so it is
// exactly what the file should contain.
void RunDirectory::mendGenerations() {
    const std::string path = file(kGenerationsFile);
    struct stat mine;
    struct stat named;
    if (::fstat(generationsFd, &mine) != 0) throw fileError("cannot write", path, errno);
    // Compares device and inode: after a removal or a replacement the descriptor would go on
    // writing to a file that no longer has this name.
    const bool same = ::stat(path.c_str(), &named) == 0 && named.st_dev == mine.st_dev &&
                      named.st_ino == mine.st_ino;
    // The usual case: still the same file, and as long as the copy.
    if (same && static_cast<std::size_t>(named.st_size) == generationsCopy.size()) return;
    writeWhole(path, generationsCopy, false);
    // The rewrite put a new file under the name, and the row about to be written must go there.
    reopenGenerations();
    if (notice) {
        notice(path + " was " + (same ? "changed" : "removed or replaced") +
               " during the run; written again from the run's own copy");
    }
}

// Formats the whole row first, then writes and syncs it, and only then extends the copy and the
// checksum. After a write that failed half way the copy is therefore still the old one, and the
// next call finds the lengths different and mends the file.
void RunDirectory::appendGeneration(const GenerationRecord& r) {
    mendGenerations();
    // 21 numbers of up to 24 characters, 20 commas, a newline and the closing zero make 526, so
    // 640 leaves room.
    char row[kLongestRow];
    const int head = std::snprintf(
        row, sizeof row, "%lld,%lld,%.3f,%.6f,%.6f,%.6f,%.6f,%.6g,%.6f,%d,%d,%d,%d,%.6f,%d,%d",
        r.generation, r.evaluations, r.wallSeconds, r.best, r.mean, r.median, r.worst, r.stepSize,
        r.bestEver, r.fell, r.flew, r.invalid, r.skated, r.bestMinimum, r.populationSize,
        r.restarts);
    int length = -1;
    // snprintf returns the length the text would have had, so a value of 640 or more means it was
    // cut, and the rest is then not attempted.
    if (head >= 0 && head < static_cast<int>(sizeof row)) {
        char* const end = row + head;
        const std::size_t room = sizeof row - static_cast<std::size_t>(head);
        int tail = runSettings.validated > 0
                       ? std::snprintf(end, room, ",%.6f,%.6f", r.validated, r.validatedBestEver)
                       : 0;
        if (tail >= 0 && runSettings.searches > 1) {
            const int more =
                std::snprintf(end + tail, room - static_cast<std::size_t>(tail), ",%d,%.6f,%.6f",
                              r.search, r.searchChampion, r.workHours);
            tail = more < 0 ? more : tail + more;
        }
        if (tail >= 0) {
            const int last = std::snprintf(end + tail, room - static_cast<std::size_t>(tail), "\n");
            tail = last < 0 ? last : tail + last;
        }
        if (tail >= 0) length = head + tail;
    }
    const std::string path = file(kGenerationsFile);
    // Refuses a failed or cut row before a byte of it is written, so the csv gets no partial line.
    if (length < 0 || length >= static_cast<int>(sizeof row)) {
        throw std::invalid_argument("generation " + std::to_string(r.generation) +
                                    ": its csv row is longer than any row should be");
    }
    std::size_t done = 0;
    // write may take only part of the row, so the loop goes on from `done`. An interrupted call is
    // repeated; a result of 0 becomes an error rather than an endless loop.
    while (done < static_cast<std::size_t>(length)) {
        const ssize_t wrote = ::write(generationsFd, row + done, length - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) throw fileError("cannot write", path, wrote < 0 ? errno : EIO);
        done += static_cast<std::size_t>(wrote);
    }
    // The row must be on disk before a checkpoint vouches for it, or a power failure could leave a
    // checkpoint ahead of its csv.
    if (::fsync(generationsFd) != 0) throw fileError("cannot write", path, errno);
    generationsCopy.append(row, static_cast<std::size_t>(length));
    // The previous sum is passed in, so only the new row is hashed and the result still covers the
    // whole file.
    generationsChecksum = crc32(std::string_view(row, length), generationsChecksum);
}

void RunDirectory::recordGeneration(const Evolution::Generation& generation, Checkpoint after) {
    const GenerationRecord& record = generation.record;
    // Networks first, then the line and the checkpoint: a run stopped in
    // between redoes this generation and writes the same files again, and
    // its line, which the checkpoint before does not vouch for, is cut.
    writeNetwork(bestFileName(record.generation), generation.bestWeights, record.best);
    if (generation.newChampion) {
        writeNetwork("champion.net", generation.championWeights, generation.championScore);
    }
    appendGeneration(record);
    // Read after the append, so both include the new row: 900 bytes and a row of 110 give 1010.
    // `after` is a copy, so the caller's checkpoint is not changed.
    after.generationsBytes = generationsCopy.size();
    after.generationsChecksum = generationsChecksum;
    writeCheckpoint(after);
}

// `relative` is taken from the run's root. The network's shape comes from the run's settings, so
// the weights must be of that shape.
void RunDirectory::writeNetwork(const std::string& relative, const std::vector<float>& weights,
                                double fitness) const {
    RandomSource unused;
    NeuralNet network(evolvedNetwork(runSettings), weights, unused);
    // The file holds the fitness as a float, so it can differ in its last digits from the score in
    // the csv.
    network.setFitness(static_cast<float>(fitness));
    writeFileAtomically(file(relative), [&network](std::FILE* out) { network.save(out); });
}

void RunDirectory::writeVerdict(const std::string& csv) const {
    writeWhole(file(kVerdictFile), csv, false);
}

std::string RunDirectory::readVerdict() const {
    if (!exists(file(kVerdictFile))) return "";
    // Returns at most 640 * 16 = 10240 bytes; a longer file is cut there.
    return readStart(file(kVerdictFile), kLongestRow * 16).bytes;
}

void RunDirectory::removeVerdict() const {
    // A verdict that is already gone is what the caller wants, so it can call this without looking
    // first.
    if (::unlink(file(kVerdictFile).c_str()) != 0 && errno != ENOENT) {
        throw fileError("cannot remove", file(kVerdictFile), errno);
    }
}

// Pads to four digits and grows beyond: 7 gives "best/g0007.net" and 12345 gives
// "best/g12345.net". isBestNetworkName has to accept what this makes, or progressFile would
// overlook the networks.
std::string RunDirectory::bestFileName(long long generation) {
    char name[32];
    std::snprintf(name, sizeof name, "best/g%04lld.net", generation);
    return name;
}

}  // namespace gaitlab
