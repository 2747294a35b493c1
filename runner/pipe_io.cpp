#include "runner/pipe_io.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace gaitlab {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int released = fd;
    fd = -1;
    return released;
}

void UniqueFd::reset(int replacement) {
    // Linux frees the descriptor even when close() reports EINTR, so retrying
    // could close a descriptor some other code has just been given.
    if (fd >= 0) ::close(fd);
    fd = replacement;
}

Pipe makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

namespace {

void encodeHeader(std::uint8_t kind, std::uint64_t length, unsigned char* header) {
    header[0] = kind;
    for (int i = 0; i < 8; ++i) header[1 + i] = static_cast<unsigned char>(length >> (8 * i));
}

std::uint64_t decodeLength(const unsigned char* header) {
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= std::uint64_t{header[1 + i]} << (8 * i);
    return length;
}

// Reads exactly `size` bytes; returns how many arrived before end of file, or
// -1 when read() failed.
long long readFully(int fd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return static_cast<long long>(done);
}

}  // namespace

int writeFrame(int fd, std::uint8_t kind, std::string_view payload) {
    unsigned char header[kFrameHeaderBytes];
    encodeHeader(kind, payload.size(), header);
    // One writev for header and payload, so that a small frame wakes the
    // reader once and a large one is never copied.
    iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(payload.data()), payload.size()}};
    iovec* next = parts;
    int left = payload.empty() ? 1 : 2;
    while (left > 0) {
        const ssize_t wrote = ::writev(fd, next, left);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        auto remaining = static_cast<std::size_t>(wrote);
        while (left > 0 && remaining >= next->iov_len) {
            remaining -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + remaining;
            next->iov_len -= remaining;
        }
    }
    return 0;
}

ReadStatus readFrame(int fd, std::size_t maxPayloadBytes, std::uint8_t& kind,
                     std::string& payload) {
    unsigned char header[kFrameHeaderBytes];
    const long long headerBytes = readFully(fd, reinterpret_cast<char*>(header), sizeof header);
    if (headerBytes < 0) return ReadStatus::Failed;
    if (headerBytes == 0) return ReadStatus::Closed;
    if (headerBytes < static_cast<long long>(sizeof header)) return ReadStatus::Truncated;

    const std::uint64_t length = decodeLength(header);
    if (length > maxPayloadBytes) return ReadStatus::Oversized;
    kind = header[0];
    payload.resize(static_cast<std::size_t>(length));
    const long long payloadBytes = readFully(fd, payload.data(), payload.size());
    if (payloadBytes < 0) return ReadStatus::Failed;
    if (payloadBytes < static_cast<long long>(length)) return ReadStatus::Truncated;
    return ReadStatus::Ok;
}

SigpipeShield::SigpipeShield() {
    sigset_t pending;
    sigpending(&pending);
    alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previousMask);
}

SigpipeShield::~SigpipeShield() {
    // A SIGPIPE pending from before belongs to someone else and is left to be
    // delivered when the mask is restored.
    if (!alreadyPending) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipeOnly;
            sigemptyset(&pipeOnly);
            sigaddset(&pipeOnly, SIGPIPE);
            const timespec noWait{0, 0};
            while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace gaitlab
