#include "io/directory_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace gaitlab {

namespace {

// Whether the lock was taken; false when another process holds it, whose pid
// is then in `holder` (0 if it let go meanwhile).
bool tryLock(int fd, pid_t& holder) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) == 0) return true;
    if (errno != EACCES && errno != EAGAIN) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    holder = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
    errno = EAGAIN;
    return false;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& dir, const std::string& name)
    : file(dir + "/" + name) {
    fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw fileError("cannot lock", dir, errno);
    pid_t holder = 0;
    // A holder that lets go between the refusal and the question is asked
    // about again, a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (tryLock(fd, holder)) return;
        if (errno != EAGAIN) break;
        if (holder != 0) {
            close(fd);
            throw LockHeld(dir + " is in use: process " + std::to_string(holder) + " holds " + file,
                           holder);
        }
    }
    const int error = errno;
    close(fd);
    throw fileError("cannot lock", file, error);
}

void DirectoryLock::refuseIfHeld(const std::string& dir, const std::string& name) {
    const std::string file = dir + "/" + name;
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // nobody has locked it yet, or it cannot be locked at all
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(fd);
    if (held) {
        throw LockHeld(
            dir + " is in use: process " + std::to_string(probe.l_pid) + " holds " + file,
            probe.l_pid);
    }
}

DirectoryLock::~DirectoryLock() {
    // Closing the descriptor releases the lock.
    close(fd);
}

}  // namespace gaitlab
