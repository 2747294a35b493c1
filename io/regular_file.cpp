#include "io/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string byteCount(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string readRegularFile(const std::string& path, std::size_t maxBytes) {
    const File file = openRegularFile(path);
    const auto tooLarge = [&] {
        return FileError("cannot read " + path + ": more than " + byteCount(maxBytes));
    };
    struct stat status;
    if (fstat(fileno(file.get()), &status) == 0 &&
        static_cast<unsigned long long>(status.st_size) > maxBytes) {
        throw tooLarge();
    }
    // The size said is only a hint: the file may grow (or be a procfs file
    // that claims none), so reading stops one byte past the cap.
    std::string bytes;
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), maxBytes) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) throw tooLarge();
            bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        }
        const std::size_t got =
            std::fread(bytes.data() + filled, 1, bytes.size() - filled, file.get());
        filled += got;
        if (got == 0) break;
    }
    if (std::ferror(file.get())) throw fileError("cannot read", path, errno != 0 ? errno : EIO);
    if (filled > maxBytes) throw tooLarge();
    bytes.resize(filled);
    return bytes;
}

}  // namespace gaitlab
