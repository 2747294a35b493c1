#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gaitlab {

struct TemporarySink;

// A file written beside its target and moved over it only once complete:
// the target holds its old contents or the new ones, never a part, and a
// failure at any step leaves it as it was.
//
// The temporary is "<target>.tmp.XXXXXX" in the target's own directory,
// because rename cannot cross file systems. A new target gets the mode fopen
// would give it (0666 less the umask); an existing one keeps its permission
// bits. Writing through a symbolic link replaces the file it points to
// (replacedPath), not the link.
class PendingFile {
  public:
    // Creates the temporary. Throws FileError ("cannot write TARGET: ...")
    // when the directory is missing or unwritable, or the target exists and
    // is not a writable regular file.
    explicit PendingFile(const std::string& target);
    // Removes the temporary unless it was committed.
    ~PendingFile();

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // For writing in order (it cannot seek). Null once finish has run.
    std::FILE* stream() const { return file; }
    const std::string& target() const { return givenPath; }
    // The temporary's name, for output another program writes (an encoder
    // told where to write); what it writes is committed like our own.
    const std::string& temporaryPath() const { return temporary; }

    // Flushes, syncs to disk and closes the temporary, checking every step,
    // so that a full disk or an earlier failed write is caught before the
    // target is touched. On failure removes the temporary and throws
    // FileError. Runs once; later calls do nothing or throw again.
    void finish();

    // finish(), then the temporary replaces the target and the directory is
    // synced so that the rename lasts. Throws FileError.
    void commit();
    // commit(), but only where the target does not exist yet: a file that
    // appeared meanwhile is kept and this one dropped (FileError "cannot
    // write TARGET: File exists"). For a file that must be new, such as the
    // first of a run's files.
    void commitNew();

  private:
    friend void commitTogether(const std::vector<PendingFile*>& files);

    [[noreturn]] void fail(const std::string& reason);
    // Closes and removes the temporary, unless it is the target by now.
    void discard();
    void moveIntoPlace();
    void syncDirectory() const;

    std::string givenPath;
    std::string destination;  // givenPath with a symbolic link resolved
    std::string temporary;
    // The stream writes through it so that a failed write's errno is kept
    // for the message; stdio keeps only an error flag.
    std::unique_ptr<TemporarySink> sink;
    std::FILE* file = nullptr;
    bool finished = false;
    bool committed = false;
    bool discarded = false;
    std::string failure;  // once a step failed, the message every later call throws
};

// Commits several files as one: every temporary is finished before any is
// renamed, so that a write failing in any of them leaves all the targets as
// they were, and on a failure every temporary not yet renamed is removed.
// Two files naming one target (sameFile) are refused before anything is
// finished. The renames run one after another: one failing after all the
// temporaries are complete (which takes, say, a target swapped for a
// directory meanwhile) leaves the targets before it replaced.
void commitTogether(const std::vector<PendingFile*>& files);

// Writes `path` through `write` and commits it. When `write` throws, the
// target is untouched and the exception goes on to the caller.
void writeFileAtomically(const std::string& path, const std::function<void(std::FILE*)>& write);
// The same for a file that must not exist yet (commitNew).
void writeNewFileAtomically(const std::string& path, const std::function<void(std::FILE*)>& write);

}  // namespace gaitlab
