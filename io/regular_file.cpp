#include "io/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/file_error.h"

namespace gaitlab {

File openRegularFile(const std::string& path) {
    // A plain open of a FIFO waits for a writer; O_NONBLOCK returns at once,
    // so the type can be checked before anything waits on it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw fileError("cannot open", path, errno);
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        throw fileError("cannot open", path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        throw FileError("cannot read " + path + ": not a regular file");
    }
    // Reads of a regular file never block anyway; cleared so that the stream
    // behaves exactly like one fopen made.
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* stream =
        flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "r") : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        throw fileError("cannot open", path, error);
    }
    return File(stream);
}

}  // namespace gaitlab
