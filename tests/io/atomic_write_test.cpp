/*
 * Writes files through PendingFile, commitTogether and the one-call helpers, then compares the
 * target's text and the directory listing, so a stray temporary fails a test just as wrong
 * contents do. The usual path is to open a PendingFile, write to its stream and commit; the
 * failure tests break it in between, with a rival file, a size limit, a writer that throws or no
 * commit at all. The umask and FileSizeLimit change the whole process, so both are put back before
 * files are read back.
 */
#include "io/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#include "io/file_error.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

class AtomicWrite : public TempDirTest {};

// Drops what fputs returns, so a write that fails here has to be noticed by the commit that
// follows.
void writeText(PendingFile& file, const std::string& text) {
    std::fputs(text.c_str(), file.stream());
}

int modeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// Files may grow to `bytes` only: a write past it fails with EFBIG instead
// of raising SIGXFSZ. Restores both on leaving.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit goes down: an unprivileged process cannot raise its hard limit
        // again, so the destructor could not restore that one.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit returns before the handler, so no write in between can meet the low limit with
        // the old handler, fatal by default, already back.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }

  private:
    rlimit saved;
    void (*oldHandler)(int);
};

TEST_F(AtomicWrite, CommitReplacesTheTargetWithTheWholeText) {
    writeFile(path("x.net"), "old contents that are longer than the new\n");
    writeFileAtomically(path("x.net"), [](std::FILE* out) { std::fputs("new\n", out); });
    EXPECT_EQ(readFile(path("x.net")), "new\n");
    EXPECT_EQ(entries(), std::set<std::string>{"x.net"});
}

// A run's first files must be new: one that appeared while it was written
// (another writer's) is kept, and nothing of ours is left beside it.
TEST_F(AtomicWrite, CommitNewKeepsAFileThatAppearedMeanwhile) {
    writeNewFileAtomically(path("run.json"), [](std::FILE* out) { std::fputs("ours\n", out); });
    EXPECT_EQ(readFile(path("run.json")), "ours\n");

    PendingFile late(path("checkpoint"));
    writeText(late, "late\n");
    // The rival file arrives after the PendingFile was opened and written, so looking for the
    // target only on opening would miss it.
    writeFile(path("checkpoint"), "theirs\n");
    try {
        late.commitNew();
        ADD_FAILURE() << "replaced a file that appeared meanwhile";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + path("checkpoint") + ": File exists");
    }
    EXPECT_EQ(readFile(path("checkpoint")), "theirs\n");
    // late is still in scope, so the refused commitNew must itself have removed the temporary.
    EXPECT_EQ(entries(), (std::set<std::string>{"checkpoint", "run.json"}));
}

TEST_F(AtomicWrite, NewFilesGetTheUmaskModeAndExistingFilesKeepTheirs) {
    const mode_t savedMask = umask(027);
    writeFile(path("old.net"), "old\n");
    // 0600 differs from the 0640 a new file gets under this umask, so a replacement that took a
    // new file's mode would show.
    chmod(path("old.net").c_str(), 0600);
    writeFileAtomically(path("new.net"), [](std::FILE* out) { std::fputs("n\n", out); });
    writeFileAtomically(path("old.net"), [](std::FILE* out) { std::fputs("o\n", out); });
    umask(savedMask);
    EXPECT_EQ(modeOf(path("new.net")), 0640);  // 0666 without the umask's 027
    EXPECT_EQ(modeOf(path("old.net")), 0600);
}

TEST_F(AtomicWrite, AbandonedWritesLeaveTheTargetAndNoTemporary) {
    writeFile(path("x.net"), "old\n");
    {
        PendingFile pending(path("x.net"));
        writeText(pending, "never committed\n");
        std::fflush(pending.stream());
        EXPECT_EQ(entries().size(), 2u);  // the temporary sits beside the target meanwhile
    }
    EXPECT_THROW(writeFileAtomically(path("x.net"),
                                     [](std::FILE* out) {
                                         std::fputs("half", out);
                                         throw std::runtime_error("writer gave up");
                                     }),
                 std::runtime_error);
    { PendingFile pending(path("fresh.net")); }
    EXPECT_EQ(readFile(path("x.net")), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"x.net"});
}

TEST_F(AtomicWrite, AFailedWriteLeavesTheTargetAndNoTemporary) {
    writeFile(path("x.net"), "old\n");
    PendingFile pending(path("x.net"));
    try {
        // 5000 bytes against a limit of 1000: the failure may come while fputs flushes its buffer
        // or only when commit does, and commit must report either.
        const FileSizeLimit limit(1000);
        writeText(pending, std::string(5000, 'w'));
        pending.commit();
        ADD_FAILURE() << "a write past the size limit was committed";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot write " + path("x.net") + ": File too large");
    }
    EXPECT_EQ(readFile(path("x.net")), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"x.net"});
}

TEST_F(AtomicWrite, CommitTogetherReplacesEveryTarget) {
    writeFile(path("a.net"), "old a\n");
    PendingFile a(path("a.net"));
    PendingFile b(path("b.net"));
    writeText(a, "new a\n");
    writeText(b, "new b\n");
    commitTogether({&a, &b});
    EXPECT_EQ(readFile(path("a.net")), "new a\n");
    EXPECT_EQ(readFile(path("b.net")), "new b\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.net", "b.net"}));
}

TEST_F(AtomicWrite, CommitTogetherChangesNoTargetWhenTheSecondWriteFails) {
    writeFile(path("a.net"), "old a\n");
    writeFile(path("b.net"), "old b\n");
    PendingFile a(path("a.net"));
    PendingFile b(path("b.net"));
    {
        const FileSizeLimit limit(1000);
        // These 6 bytes fit the limit and b's 5000 do not. Replacing each target as soon as its
        // own text was written would already have changed a.net.
        writeText(a, "new a\n");
        writeText(b, std::string(5000, 'b'));
        EXPECT_THROW(commitTogether({&a, &b}), FileError);
    }
    // The limit is gone and a's text would fit, so this refusal stems from the failed set.
    EXPECT_THROW(a.commit(), FileError);  // the set stands or falls together
    EXPECT_EQ(readFile(path("a.net")), "old a\n");
    EXPECT_EQ(readFile(path("b.net")), "old b\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.net", "b.net"}));
}

TEST_F(AtomicWrite, CommitTogetherRefusesOneTargetTwice) {
    writeFile(path("x.net"), "old\n");
    for (const char* target : {"x.net", "new.net"}) {  // existing, then not yet existing
        PendingFile a(path(target));
        // The extra ./ names the same file by another string, so comparing spellings is not
        // enough; new.net does not exist yet, so neither is comparing inodes.
        PendingFile b(dir + "/./" + target);
        writeText(a, "a\n");
        writeText(b, "b\n");
        EXPECT_THROW(commitTogether({&a, &b}), FileError) << target;
    }
    EXPECT_EQ(readFile(path("x.net")), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"x.net"});
}

TEST_F(AtomicWrite, UnwritableTargetsAreRefusedNamingPathAndReason) {
    writeFile(path("plain"), "a file, not a directory\n");
    std::filesystem::create_directory(path("sub"));
    // Opening a FIFO for writing blocks until a reader comes, so the file type must be found out
    // before any such open, or this test hangs.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing/x.net", "No such file or directory"},
        {"plain/x.net", "Not a directory"},
        {"sub", "not a regular file"},
        {"fifo", "not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            PendingFile pending(path(c.name));
            ADD_FAILURE() << c.name << " was opened";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot write " + path(c.name) + ": " + c.reason);
        }
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"plain", "sub", "fifo"}));
}

// The link stays a link; the file it names gets the new contents.
TEST_F(AtomicWrite, WritingThroughASymbolicLinkReplacesTheFileItNames) {
    writeFile(path("real.net"), "old\n");
    ASSERT_EQ(symlink("real.net", path("link.net").c_str()), 0);
    writeFileAtomically(path("link.net"), [](std::FILE* out) { std::fputs("new\n", out); });
    EXPECT_EQ(readFile(path("real.net")), "new\n");
    // Renaming onto link.net itself would turn the link into a plain file and leave real.net old.
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.net")));
    EXPECT_EQ(entries(), (std::set<std::string>{"real.net", "link.net"}));
}

}  // namespace
}  // namespace gaitlab
