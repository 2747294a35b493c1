#include "io/standard_streams.h"

#include <fcntl.h>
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

void flushOutputStream(std::FILE* stream, const std::string& name) {
    const bool earlierError = std::ferror(stream) != 0;
    if (std::fflush(stream) != 0) {
        throw fileError("cannot write", name, errno);
    }
    // The error flag outlives the errno of the write that set it.
    if (earlierError) {
        throw fileError("cannot write", name, EIO);
    }
}

}  // namespace gaitlab
