/*
 * Exercises frame writing and reading over real pipes: the byte layout, the status for each way a
 * stream can end, the SIGPIPE shield and reads cut short by signals. A frame is one kind byte, an
 * eight-byte little-endian payload length, then the payload. Apart from the last test, one thread
 * both writes and reads, so what it writes must fit the pipe's buffer. Tests that expect an end of
 * stream close the write end first. The last test forks a writer so that signals can arrive while
 * the parent is blocked in a read.
 */
#include "runner/pipe_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace gaitlab {
namespace {

// 1,048,576 bytes, well above the largest payload read under it, 40000 bytes.
constexpr std::size_t kLimit = 1 << 20;

// Collects bytes until end of stream or an error. The caller must have closed its own write end,
// or the last read() would block for good.
std::string readWhole(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, got);
    return all;
}

TEST(PipeIo, HeaderIsKindThenLittleEndianLength) {
    Pipe pipe = makePipe();
    ASSERT_EQ(writeFrame(pipe.write.get(), 0xA5, "abc"), 0);
    pipe.write.reset();
    // The explicit size keeps the zero bytes inside the literal: 1 for the kind, 8 for the length
    // and 3 for "abc" make 12.
    EXPECT_EQ(readWhole(pipe.read.get()), std::string("\xA5\x03\0\0\0\0\0\0\0abc", 12));
}

TEST(PipeIo, LengthBytesAreReadLowFirst) {
    Pipe pipe = makePipe();
    // 0x0102 = 258 bytes of payload.
    std::string raw("\x07\x02\x01\0\0\0\0\0\0", 9);
    // Low first, the length is 0x02 + 0x01 * 256 = 258; high first, it would come out far above
    // kLimit.
    raw += std::string(258, 'p');
    ASSERT_EQ(::write(pipe.write.get(), raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
    std::uint8_t kind = 0;
    std::string payload;
    ASSERT_EQ(readFrame(pipe.read.get(), kLimit, kind, payload), ReadStatus::Ok);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(payload, std::string(258, 'p'));
}

TEST(PipeIo, FramesRoundTripInOrder) {
    // Together well under a pipe's 64 KiB buffer, so one thread can do both ends.
    const std::vector<std::string> payloads{"", "x", std::string("\0\n\xff", 3),
                                            std::string(40000, 'q')};
    Pipe pipe = makePipe();
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        ASSERT_EQ(writeFrame(pipe.write.get(), static_cast<std::uint8_t>(i + 1), payloads[i]), 0);
    }
    pipe.write.reset();
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        std::uint8_t kind = 0;
        // The first payload is empty, so leftover text here shows whether readFrame replaces the
        // string's old contents.
        std::string payload = "stale";
        ASSERT_EQ(readFrame(pipe.read.get(), kLimit, kind, payload), ReadStatus::Ok) << i;
        EXPECT_EQ(kind, i + 1);
        EXPECT_EQ(payload, payloads[i]);
    }
    std::uint8_t kind = 0;
    std::string payload;
    // The stream ends exactly between two frames, which counts as Closed and not as Truncated.
    EXPECT_EQ(readFrame(pipe.read.get(), kLimit, kind, payload), ReadStatus::Closed);
}

struct BrokenStream {
    const char* name;
    std::string bytes;
    std::size_t limit;
    ReadStatus expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const BrokenStream& s, std::ostream* out) { *out << s.name; }

class PipeIoBrokenStream : public ::testing::TestWithParam<BrokenStream> {};

TEST_P(PipeIoBrokenStream, IsReported) {
    Pipe pipe = makePipe();
    const std::string& bytes = GetParam().bytes;
    ASSERT_EQ(::write(pipe.write.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    // Without this close, a reader short of bytes would wait for more and never see the end of the
    // stream.
    pipe.write.reset();
    std::uint8_t kind = 0;
    std::string payload;
    EXPECT_EQ(readFrame(pipe.read.get(), GetParam().limit, kind, payload), GetParam().expected);
}

// An end before the first byte is Closed; one inside the header or the payload is Truncated, as in
// short_payload, which announces 10 bytes and brings 3. The limit applies to the payload alone: 5
// bytes pass at a limit of 5, though the whole frame takes 14.
INSTANTIATE_TEST_SUITE_P(
    Streams, PipeIoBrokenStream,
    ::testing::Values(BrokenStream{"nothing", "", kLimit, ReadStatus::Closed},
                      BrokenStream{"half_a_header", std::string("\x01\x05\0\0", 4), kLimit,
                                   ReadStatus::Truncated},
                      BrokenStream{"short_payload", std::string("\x01\x0a\0\0\0\0\0\0\0abc", 12),
                                   kLimit, ReadStatus::Truncated},
                      // 2^63 bytes: refused from the header alone, nothing allocated.
                      BrokenStream{"absurd_length", std::string("\x01\0\0\0\0\0\0\0\x80", 9),
                                   kLimit, ReadStatus::Oversized},
                      BrokenStream{"one_over_the_limit",
                                   std::string("\x01\x05\0\0\0\0\0\0\0abcde", 14), 4,
                                   ReadStatus::Oversized},
                      BrokenStream{"exactly_the_limit",
                                   std::string("\x01\x05\0\0\0\0\0\0\0abcde", 14), 5,
                                   ReadStatus::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PipeIo, WritingToAPipeWithoutReaderGivesEpipeUnderTheShield) {
    sigset_t before;
    // With a null set the mask is only read, not changed.
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    Pipe pipe = makePipe();
    pipe.read.reset();
    int error;
    {
        // The inner scope ends the shield before the checks below, which look at the pending
        // signals and mask it leaves behind.
        SigpipeShield shield;
        error = writeFrame(pipe.write.get(), 1, "lost");
    }
    // Still alive here; the SIGPIPE was swallowed, not left pending.
    EXPECT_EQ(error, EPIPE);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
}

TEST(PipeIo, ShieldLeavesAnEarlierPendingSigpipeAlone) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t before;
    // Blocked first, so that the raised SIGPIPE stays pending and does not end the test program.
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
    ::raise(SIGPIPE);
    {
        SigpipeShield shield;
        Pipe pipe = makePipe();
        pipe.read.reset();
        EXPECT_EQ(writeFrame(pipe.write.get(), 1, "lost"), EPIPE);
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 1);
    const timespec noWait{0, 0};
    // Takes the pending SIGPIPE off before the old mask returns; if it were still pending then,
    // unblocking would deliver it, by default fatally. The zero timeout keeps this from waiting
    // when none is there.
    EXPECT_EQ(sigtimedwait(&pipeOnly, nullptr, &noWait), SIGPIPE);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int usr1Count = 0;
void countUsr1(int) { ++usr1Count; }

TEST(PipeIo, ReadResumesAfterASignalInterruptsIt) {
    // Without SA_RESTART a signal makes a blocked read() fail with EINTR.
    struct sigaction count {};
    count.sa_handler = countUsr1;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &count, &previous), 0);
    usr1Count = 0;
    Pipe pipe = makePipe();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pipe.read.reset();
        // The parent is blocked in read() by the time the signal comes; the
        // frame follows it in two parts, so the payload read is resumed too.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getppid(), SIGUSR1);
        // Announces 4 payload bytes but carries 2, so 9 + 2 = 11 bytes go out and the parent waits
        // inside the payload for "cd".
        const std::string first("\x02\x04\0\0\0\0\0\0\0ab", 11);
        if (::write(pipe.write.get(), first.data(), first.size()) != 11) ::_exit(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getppid(), SIGUSR1);
        if (::write(pipe.write.get(), "cd", 2) != 2) ::_exit(1);
        ::_exit(0);
    }
    // With the parent's copy closed, a child that exits early gives the read an end of stream and
    // not an endless wait.
    pipe.write.reset();
    std::uint8_t kind = 0;
    std::string payload;
    EXPECT_EQ(readFrame(pipe.read.get(), kLimit, kind, payload), ReadStatus::Ok);
    EXPECT_EQ(payload, "abcd");
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // Zero means a normal exit with code 0, so both of the child's writes went through in full.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(usr1Count, 2);
    sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace gaitlab
