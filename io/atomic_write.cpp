#include "io/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "io/file_error.h"
#include "io/file_identity.h"

namespace gaitlab {

// The temporary's descriptor and the errno of the first write or close that
// failed on it, for a stream made by fopencookie.
struct TemporarySink {
    int fd = -1;
    int error = 0;
};

namespace {

constexpr int kNameAttempts = 100;

std::string uniqueSuffix(std::random_device& random) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& letter : suffix) {
        letter = kLetters[pick(random)];
    }
    return suffix;
}

// O_EXCL with mode 0666 rather than mkstemp (which makes 0600): the kernel
// then applies the umask and any default ACL exactly as for fopen's files.
int createTemporary(const std::string& destination, std::string* temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *temporary = destination + ".tmp." + uniqueSuffix(random);
        const int fd =
            open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// stdio treats a count short of `size` as an error and sets the stream's
// error flag; a negative count is not allowed.
ssize_t writeToSink(void* cookie, const char* data, size_t size) {
    TemporarySink* sink = static_cast<TemporarySink*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(sink->fd, data + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            if (sink->error == 0) {
                sink->error = errno;
            }
            break;
        }
        done += static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(done);
}

int closeSink(void* cookie) {
    TemporarySink* sink = static_cast<TemporarySink*>(cookie);
    const int closed = close(sink->fd);
    if (closed != 0 && sink->error == 0) {
        sink->error = errno;
    }
    sink->fd = -1;
    return closed;
}

// A write that failed long before the check leaves its errno in the sink;
// the generic reason covers a failure stdio reports without one.
std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

PendingFile::PendingFile(const std::string& target)
    : givenPath(target), destination(replacedPath(target)), sink(new TemporarySink) {
    struct stat existing;
    const bool exists = stat(destination.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        throw FileError("cannot write " + givenPath + ": not a regular file");
    }
    // fopen would refuse a read-only target; replacing it by rename would not.
    if (exists && access(destination.c_str(), W_OK) != 0) {
        throw fileError("cannot write", givenPath, errno);
    }
    sink->fd = createTemporary(destination, &temporary);
    if (sink->fd < 0) {
        throw fileError("cannot write", givenPath, errno);
    }
    const cookie_io_functions_t functions{nullptr, writeToSink, nullptr, closeSink};
    if ((exists && fchmod(sink->fd, existing.st_mode & 0777) != 0) ||
        (file = fopencookie(sink.get(), "w", functions)) == nullptr) {
        const int error = errno;
        close(sink->fd);
        unlink(temporary.c_str());
        throw fileError("cannot write", givenPath, error);
    }
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!committed && !discarded) {
        unlink(temporary.c_str());
    }
    discarded = true;
}

void PendingFile::fail(const std::string& why) {
    discard();
    failure = "cannot write " + givenPath + ": " + why;
    throw FileError(failure);
}

void PendingFile::finish() {
    if (!failure.empty()) {
        throw FileError(failure);
    }
    if (finished) {
        return;
    }
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        fail(reason(sink->error));
    }
    if (fsync(sink->fd) != 0) {
        fail(std::strerror(errno));
    }
    // Some file systems (NFS) report a failed write only when it is closed.
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) {
        fail(reason(sink->error));
    }
    finished = true;
}

void PendingFile::moveIntoPlace() {
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        fail(std::strerror(errno));
    }
    committed = true;
}

void PendingFile::syncDirectory() const {
    std::filesystem::path directory = std::filesystem::path(destination).parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0) {
        close(fd);
    }
    if (!synced) {
        throw fileError("cannot sync the directory of", givenPath, error);
    }
}

void PendingFile::commit() {
    finish();
    if (!committed) {
        moveIntoPlace();
        syncDirectory();
    }
}

void PendingFile::commitNew() {
    finish();
    if (committed) return;
    // link() fails where rename() would replace; the temporary's name then
    // goes, and the target keeps whatever appeared there.
    if (link(temporary.c_str(), destination.c_str()) != 0) fail(std::strerror(errno));
    committed = true;
    unlink(temporary.c_str());
    syncDirectory();
}

void commitTogether(const std::vector<PendingFile*>& files) {
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            for (std::size_t j = i + 1; j < files.size(); ++j) {
                if (sameFile(files[i]->destination, files[j]->destination)) {
                    throw FileError(files[i]->target() + " and " + files[j]->target() +
                                    " name the same file");
                }
            }
        }
        for (PendingFile* file : files) {
            file->finish();
        }
        for (PendingFile* file : files) {
            if (!file->committed) {
                file->moveIntoPlace();
            }
        }
    } catch (const FileError& error) {
        // The set stands or falls together: no file of it may be committed
        // on its own later.
        for (PendingFile* file : files) {
            if (!file->committed) {
                file->discard();
                file->failure = error.what();
            }
        }
        throw;
    }
    for (PendingFile* file : files) {
        file->syncDirectory();
    }
}

void writeFileAtomically(const std::string& path, const std::function<void(std::FILE*)>& write) {
    PendingFile pending(path);
    write(pending.stream());
    pending.commit();
}

}  // namespace gaitlab

namespace gaitlab {

void writeNewFileAtomically(const std::string& path, const std::function<void(std::FILE*)>& write) {
    PendingFile pending(path);
    write(pending.stream());
    pending.commitNew();
}

}  // namespace gaitlab
