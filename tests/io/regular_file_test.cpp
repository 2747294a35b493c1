/*
 * Exercises two ways of reaching a file by its path, a stream from openRegularFile and a whole
 * string from readRegularFile, and the byteCount wording of sizes. Both refusal tests have the
 * same shape: a table of paths, each with the exact FileError text it must give, run one at a time
 * under an alarm. Plain files, FIFOs and links are made below the fixture's temporary directory,
 * while the device and /proc paths belong to the system, so the tests need Linux.
 */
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
    // Asks for at most 15 bytes, so the last zeroed byte stays as the terminator EXPECT_STREQ
    // needs; the text itself is 6 bytes long.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file.get()), 6u);
    EXPECT_STREQ(text, "0.5\n9\n");
    // Reads the flags of the open descriptor: an opener that sets O_NONBLOCK to get past a FIFO
    // has to clear it again before handing out the stream.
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
        // Cancels the timer; left armed, SIGALRM would end the process in the middle of some
        // later, unrelated test.
        alarm(0);
    }
}

// The reader every run-directory file goes through: whole files up to the
// cap, and everything else refused in one line before it is read past the
// cap or waited on.
TEST_F(RegularFile, ReadsAWholeFileUpToItsCapAndNoFurther) {
    writeFile(path("run.json"), std::string(1000, 'x'));
    writeFile(path("empty"), "");
    // The cap is inclusive: 1000 bytes pass a cap of 1000, and the first case below refuses them
    // at 999.
    EXPECT_EQ(readRegularFile(path("run.json"), 1000), std::string(1000, 'x'));
    EXPECT_EQ(readRegularFile(path("empty"), 10), "");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);
    // The link to /dev/zero is judged by its target, which would never end. /proc/self/status
    // counts as a regular file but reports a size of 0, so only counting the bytes actually read
    // can find it over its cap.
    const struct {
        std::string path;
        std::size_t cap;
        std::string message;
    } cases[] = {
        {path("run.json"), 999, "cannot read " + path("run.json") + ": more than 999 bytes"},
        {path("run.json"), 512, "cannot read " + path("run.json") + ": more than 512 bytes"},
        {path("fifo"), 1 << 20, "cannot read " + path("fifo") + ": not a regular file"},
        {path("zero"), 1 << 20, "cannot read " + path("zero") + ": not a regular file"},
        {"/proc/self/status", 16, "cannot read /proc/self/status: more than 16 bytes"},
        {path("missing"), 10, "cannot open " + path("missing") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        alarm(10);
        try {
            readRegularFile(c.path, c.cap);
            ADD_FAILURE() << c.path << " was read";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        alarm(0);
    }
}

TEST(ByteCount, NamesACapInTheUnitThatDividesIt) {
    EXPECT_EQ(byteCount(1), "1 byte");
    EXPECT_EQ(byteCount(1000), "1000 bytes");
    EXPECT_EQ(byteCount(64 << 10), "64 KiB");
    EXPECT_EQ(byteCount(std::size_t{3} << 20), "3 MiB");
    // 1049600 bytes are 1025 x 1024 but no whole number of MiB, so the smaller unit is used rather
    // than a rounded figure.
    EXPECT_EQ(byteCount((std::size_t{1} << 20) + 1024), "1025 KiB");
}

}  // namespace
}  // namespace gaitlab
