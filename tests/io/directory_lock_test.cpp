#include "io/directory_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/temp_dir.h"

namespace gaitlab {
namespace {

class DirectoryLockTest : public TempDirTest {
  protected:
    // A child that takes the lock, says so through a pipe and waits to be
    // killed; its pid.
    pid_t holdInChild() {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            try {
                DirectoryLock lock(dir, "lock");
                (void)!write(ready[1], "y", 1);
                for (;;) pause();
            } catch (...) {
                _exit(3);
            }
        }
        close(ready[1]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        return child;
    }

    static void end(pid_t child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
};

TEST_F(DirectoryLockTest, ASecondHolderIsToldTheFirstOnesPid) {
    const pid_t holder = holdInChild();
    try {
        DirectoryLock second(dir, "lock");
        ADD_FAILURE() << "locked twice";
    } catch (const LockHeld& held) {
        EXPECT_EQ(held.holder(), holder);
        EXPECT_EQ(std::string(held.what()), dir + " is in use: process " + std::to_string(holder) +
                                                " holds " + dir + "/lock");
    }
    end(holder);
}

// SIGKILL leaves nothing to clear by hand.
TEST_F(DirectoryLockTest, AKilledHoldersLockIsFreeAtOnce) {
    end(holdInChild());
    EXPECT_NO_THROW(DirectoryLock(dir, "lock"));
    // Taking the lock leaves the directory as it was.
    EXPECT_EQ(entries(), std::set<std::string>{"lock"});
    EXPECT_EQ(readFile(path("lock")), "");
}

// Forked workers must not keep a run locked after their parent is gone.
TEST_F(DirectoryLockTest, ForkedChildrenDoNotHoldTheirParentsLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t parent = fork();
    if (parent == 0) {
        close(ready[0]);
        DirectoryLock lock(dir, "lock");
        const pid_t worker = fork();
        if (worker == 0) {
            for (;;) pause();
        }
        (void)!write(ready[1], &worker, sizeof worker);
        for (;;) pause();
    }
    close(ready[1]);
    pid_t worker = 0;
    ASSERT_EQ(read(ready[0], &worker, sizeof worker), static_cast<ssize_t>(sizeof worker));
    close(ready[0]);
    EXPECT_THROW(DirectoryLock(dir, "lock"), LockHeld);
    end(parent);
    // The worker is still there, and holds nothing.
    EXPECT_EQ(kill(worker, 0), 0);
    EXPECT_NO_THROW(DirectoryLock(dir, "lock"));
    kill(worker, SIGKILL);
}

TEST_F(DirectoryLockTest, AnUnwritableDirectoryIsAFileError) {
    try {
        DirectoryLock lock(path("missing"), "lock");
        ADD_FAILURE() << "locked a missing directory";
    } catch (const LockHeld&) {
        ADD_FAILURE() << "a missing directory is not held";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot lock " + path("missing") + ": No such file or directory");
    }
}

}  // namespace
}  // namespace gaitlab
