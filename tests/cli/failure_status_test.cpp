// What each kind of failure ends a program in, as a user meets it: the exit
// status and what reaches standard error and standard output.

#include "cli/failure_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "brain/network_file.h"
#include "cli/command_line.h"
#include "io/file_error.h"

namespace gaitlab {
namespace {

// The window programs end what the system refuses them in 1, the tools in 2.
constexpr ProgramFailures kWindow{.program = "gaitlab", .unexpected = 1};
constexpr ProgramFailures kTool{.program = "gaitnet", .unexpected = 2};

struct Ending {
    int status;
    std::string err;
    std::string out;
};

Ending endingOf(const std::function<void()>& fail, const ProgramFailures& failures,
                bool quiet = false) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        fail();
    } catch (...) {
        status = failureStatus(failures, quiet);
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {status, std::move(err), std::move(out)};
}

struct Row {
    const char* what;
    std::function<void()> fail;
    int windowStatus;
    int toolStatus;
    std::string line;  // standard error's, after the program's name
    std::string out = "";
};

const std::string kMismatch =
    "Error: Input neural net file has an unexpected number of neurons.  Quitting...\n";

const Row kRows[] = {
    // The network reader's own exit: the file named on standard error, the
    // reader's line on standard output.
    {"damaged network file",
     [] { throw NetworkFileError(NetworkFileFault::ShapeMismatch, "a.net"); }, 1, 1,
     "a.net:", kMismatch},
    // A network read from no named file: the reader's line alone.
    {"unnamed network file", [] { throw NetworkFileError(NetworkFileFault::ShapeMismatch); }, 1, 1,
     "", kMismatch},
    {"refused request", [] { throw UsageError("--expect: one input count"); }, 2, 2,
     "--expect: one input count"},
    {"unusable file", [] { throw FileError("cannot open x.net: No such file or directory"); }, 2, 2,
     "cannot open x.net: No such file or directory"},
    // Run files and body files the programs refuse.
    {"refused value", [] { throw std::invalid_argument("settings.seconds: -1 is not a number"); },
     2, 2, "settings.seconds: -1 is not a number"},
    {"memory", [] { throw std::bad_alloc(); }, 1, 2, "out of memory"},
    {"the system", [] { throw std::runtime_error("the engine could not start its step threads"); },
     1, 2, "the engine could not start its step threads"},
    // Still one line.
    {"several lines", [] { throw std::runtime_error("first\nsecond\n"); }, 1, 2, "first second "},
    {"not an exception", [] { throw 42; }, 1, 2, "an unexpected failure"},
};

TEST(FailureStatus, EachFailureEndsInItsStatusAndOneLine) {
    for (const Row& row : kRows) {
        for (const auto& [failures, status] :
             {std::pair{kWindow, row.windowStatus}, std::pair{kTool, row.toolStatus}}) {
            const Ending ending = endingOf(row.fail, failures);
            const std::string program = failures.program;
            EXPECT_EQ(ending.status, status) << row.what << ", " << program;
            const std::string line = row.line.empty() ? "" : program + ": " + row.line + "\n";
            EXPECT_EQ(ending.err, line) << row.what << ", " << program;
            EXPECT_EQ(ending.out, row.out) << row.what << ", " << program;
        }
    }
}

// An mpirun rank that rank 0 speaks for ends alike and says nothing.
TEST(FailureStatus, AQuietProgramEndsAlikeAndSaysNothing) {
    for (const Row& row : kRows) {
        const Ending ending = endingOf(row.fail, kTool, true);
        EXPECT_EQ(ending.status, row.toolStatus) << row.what;
        EXPECT_EQ(ending.err, "") << row.what;
        EXPECT_EQ(ending.out, "") << row.what;
    }
}

}  // namespace
}  // namespace gaitlab
