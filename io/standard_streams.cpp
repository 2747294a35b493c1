#include "io/standard_streams.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/file_error.h"

namespace gaitlab {

void reserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open takes the lowest free number, which is this one because
            // the lower ones are open by now.
            const int reserved = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (reserved != fd && reserved >= 0) {
                close(reserved);
            }
        }
    }
}

void closeOutputStream(std::FILE* stream, const std::string& name) {
    const bool pending = __fpending(stream) > 0;
    const bool earlierError = std::ferror(stream) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stream) != 0;
    const int error = errno;
    // fclose closes the descriptor too, which fails with EBADF when it was
    // never open; that only matters when there was something to write.
    if (closeFailed && (pending || error != EBADF)) {
        throw fileError("cannot write", name, error);
    }
    // The error flag outlives the errno of the write that set it.
    if (earlierError) {
        throw fileError("cannot write", name, closeFailed ? error : EIO);
    }
}

}  // namespace gaitlab
