#include "io/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "io/file_error.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

class OutputStream : public TempDirTest {};

// What flushOutputStream says about a stream, which is then closed; "" when
// it is content.
std::string flushMessage(std::FILE* stream) {
    std::string message;
    try {
        flushOutputStream(stream, "the stream");
    } catch (const FileError& error) {
        message = error.what();
    }
    std::fclose(stream);
    return message;
}

TEST_F(OutputStream, ReportsEveryWriteThatDidNotReachItsFile) {
    writeFile(path("x.txt"), "");
    const std::string big(100000, 'x');  // spills out of the buffer before the flush
    // fdopen refuses "w" on a read-only descriptor, so the stream is made
    // writable and the descriptor below it swapped for a read-only one.
    std::FILE* readOnlyStream = std::fopen(path("x.txt").c_str(), "w");
    const int readOnly = open(path("x.txt").c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    dup2(readOnly, fileno(readOnlyStream));
    close(readOnly);
    const struct {
        const char* what;
        std::FILE* stream;
        std::string text;
        std::string message;
    } cases[] = {
        {"a file", std::fopen(path("x.txt").c_str(), "w"), "text\n", ""},
        {"a file, nothing written", std::fopen(path("x.txt").c_str(), "w"), "", ""},
        {"a full device", std::fopen("/dev/full", "w"), "text\n",
         "cannot write the stream: No space left on device"},
        {"a full device, earlier writes failed", std::fopen("/dev/full", "w"), big,
         "cannot write the stream: Input/output error"},
        {"a read-only descriptor", readOnlyStream, "text\n",
         "cannot write the stream: Bad file descriptor"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.stream, nullptr) << c.what;
        std::fputs(c.text.c_str(), c.stream);
        EXPECT_EQ(flushMessage(c.stream), c.message) << c.what;
    }
}

// Like standard output closed by the shell (>&-): an error only when
// something was to be written.
TEST_F(OutputStream, AClosedDescriptorMattersOnlyWithSomethingToWrite) {
    for (const bool written : {false, true}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::FILE* stream = fdopen(ends[1], "w");
        ASSERT_NE(stream, nullptr);
        close(ends[0]);
        close(ends[1]);
        if (written) {
            std::fputs("text\n", stream);
        }
        EXPECT_EQ(flushMessage(stream),
                  written ? "cannot write the stream: Bad file descriptor" : "")
            << written;
    }
}

// In a child process, whose descriptors the test may close. The child's exit
// status says which check failed.
int reserveInChild(int closedFd) {
    const pid_t child = fork();
    if (child == 0) {
        close(closedFd);
        reserveStandardStreams();
        if (fcntl(closedFd, F_GETFD) == -1) {
            _exit(1);
        }
        char byte = 'x';
        const bool used = closedFd == STDIN_FILENO ? read(closedFd, &byte, 1) != -1
                                                   : write(closedFd, &byte, 1) != -1;
        if (used || errno != EBADF) {
            _exit(2);
        }
        const int next = open("/dev/null", O_RDONLY);
        _exit(next > STDERR_FILENO ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReserveStandardStreams, AClosedStandardDescriptorStaysTakenAndUnusable) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        EXPECT_EQ(reserveInChild(fd), 0) << "descriptor " << fd;
    }
}

}  // namespace
}  // namespace gaitlab
