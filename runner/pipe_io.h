#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gaitlab {

// Owns one file descriptor and closes it once.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    int release();
    void reset(int replacement = -1);

  private:
    int fd = -1;
};

// Both ends of a new pipe, close-on-exec. Throws std::system_error.
struct Pipe {
    UniqueFd read;
    UniqueFd write;
};
Pipe makePipe();

// A frame is a 9-byte header (a kind byte, then the payload's byte count as a
// little-endian 64-bit number) followed by the payload.
constexpr std::size_t kFrameHeaderBytes = 9;

// Writes one whole frame, resuming after partial writes and EINTR. Returns 0,
// or the errno of the write that failed (EPIPE once the reader is gone).
int writeFrame(int fd, std::uint8_t kind, std::string_view payload);

enum class ReadStatus {
    Ok,
    Closed,     // end of file before the first header byte: the writer left cleanly
    Truncated,  // end of file inside a frame
    Oversized,  // the header announces more than the reader accepts
    Failed,     // read() failed; errno says why
};

// Reads one whole frame, resuming after partial reads and EINTR. A header
// announcing more than `maxPayloadBytes` is refused before anything is
// allocated for it.
ReadStatus readFrame(int fd, std::size_t maxPayloadBytes, std::uint8_t& kind, std::string& payload);

// Holds SIGPIPE blocked for its lifetime and swallows a SIGPIPE raised
// meanwhile, so that writing to a pipe whose reader died gives EPIPE instead
// of killing the process, without changing the process's disposition (a
// `gaitevolve | head` should still end the way any other pipeline does).
class SigpipeShield {
  public:
    SigpipeShield();
    ~SigpipeShield();
    SigpipeShield(const SigpipeShield&) = delete;
    SigpipeShield& operator=(const SigpipeShield&) = delete;

  private:
    sigset_t previousMask;
    bool alreadyPending = false;
};

}  // namespace gaitlab
