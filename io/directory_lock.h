#pragma once

#include <sys/types.h>

#include <string>

#include "io/file_error.h"

namespace gaitlab {

// Another process holds the lock; what() names the directory and its pid.
class LockHeld : public FileError {
  public:
    LockHeld(const std::string& message, pid_t holder) : FileError(message), pid(holder) {}
    pid_t holder() const { return pid; }

  private:
    pid_t pid;
};

// An advisory write lock (fcntl) on a file in a directory, held while this
// object lives: one writer per directory. The lock belongs to this process
// alone: children it forks do not inherit it, and it goes with the process
// however the process ends, SIGKILL included, so a lock never outlives its
// holder and there is nothing stale to clear. The file stays empty: the
// kernel says who holds it, and taking it changes nothing on disk.
class DirectoryLock {
  public:
    // Creates `dir/name` if need be and locks it without waiting. Throws
    // LockHeld ("DIR is in use: process PID holds DIR/NAME") or FileError.
    DirectoryLock(const std::string& dir, const std::string& name);
    // Unlocks; the file stays for the next holder.
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    const std::string& path() const { return file; }

    // Throws LockHeld if another process holds `dir/name`, touching
    // nothing: for refusing a second writer before anything is read.
    static void refuseIfHeld(const std::string& dir, const std::string& name);

  private:
    std::string file;
    int fd = -1;
};

}  // namespace gaitlab
