/*
 * Checks whether two paths count as one file and which path a write would replace, over a small
 * directory that SetUp builds afresh for each test: two files of equal text, a hard link, a live
 * and a dangling symbolic link, and a subdirectory.
 */
#include "io/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace gaitlab {
namespace {

class FileIdentity : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        writeFile(path("x.net"), "x\n");
        writeFile(path("y.net"), "x\n");  // same contents, another file
        std::filesystem::create_directory(path("sub"));
        // A fatal failure in SetUp keeps the test body from running, so no case is judged without
        // its links.
        ASSERT_EQ(link(path("x.net").c_str(), path("hard.net").c_str()), 0);
        ASSERT_EQ(symlink("x.net", path("soft.net").c_str()), 0);
        ASSERT_EQ(symlink("nothing.net", path("dangling.net").c_str()), 0);
    }
};

// A path that does not exist has no inode to compare, so the rows with new.net on both sides can
// only be settled from the paths themselves.
TEST_F(FileIdentity, SameFileSeesThroughSpellingsAndLinks) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"x.net", "x.net", true},
        {"x.net", "./x.net", true},
        {"x.net", "sub/../x.net", true},
        {"x.net", "hard.net", true},
        {"x.net", "soft.net", true},
        {"x.net", "y.net", false},
        {"x.net", "new.net", false},  // one exists, the other not
        {"new.net", "new.net", true},
        {"new.net", "./new.net", true},
        {"new.net", "sub/../new.net", true},
        {"new.net", "sub/new.net", false},
        {"nodir/new.net", "./nodir/new.net", true},
        {"dangling.net", "nothing.net", false},  // writes replace the link, not its target
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameFile(path(c.a), path(c.b)), c.same) << c.a << " vs " << c.b;
    }
}

TEST_F(FileIdentity, ReplacedPathFollowsOnlyALinkToAnExistingFile) {
    // The test directory may itself lie behind a link, so the expected path is made canonical too;
    // only soft.net comes back resolved, the others as given.
    const std::string canonicalX = std::filesystem::canonical(path("x.net")).string();
    EXPECT_EQ(replacedPath(path("soft.net")), canonicalX);
    EXPECT_EQ(replacedPath(path("x.net")), path("x.net"));
    EXPECT_EQ(replacedPath(path("hard.net")), path("hard.net"));
    EXPECT_EQ(replacedPath(path("dangling.net")), path("dangling.net"));
    EXPECT_EQ(replacedPath(path("new.net")), path("new.net"));
}

}  // namespace
}  // namespace gaitlab
