#include "io/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "io/file_error.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

class RegularFile : public TempDirTest {};

TEST_F(RegularFile, OpensARegularFileAsAnOrdinaryBlockingStream) {
    writeFile(path("x.net"), "0.5\n9\n");
    const File file = openRegularFile(path("x.net"));
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file.get()), 6u);
    EXPECT_STREQ(text, "0.5\n9\n");
    EXPECT_EQ(fcntl(fileno(file.get()), F_GETFL) & O_NONBLOCK, 0);
}

// A FIFO without a writer would block a plain open forever; the alarm turns
// such a hang into a failed test.
TEST_F(RegularFile, RefusesEverythingElseWithoutBlocking) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(path("sub"));
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {path("fifo"), "cannot read " + path("fifo") + ": not a regular file"},
        {path("sub"), "cannot read " + path("sub") + ": not a regular file"},
        {"/dev/null", "cannot read /dev/null: not a regular file"},
        {path("missing.net"), "cannot open " + path("missing.net") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        alarm(10);
        try {
            openRegularFile(c.path);
            ADD_FAILURE() << c.path << " was opened";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        alarm(0);
    }
}

}  // namespace
}  // namespace gaitlab
