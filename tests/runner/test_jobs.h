#pragma once

// A small job language for driving runners from the tests, and checks of
// what a process holds. A job is "<operation>:<argument>"; workers share
// nothing with the test but the file system, so whatever must outlive a
// worker (a marker, a count of attempts) goes into files in a temporary
// directory.

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace gaitlab::testing {

inline bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

inline void touchFile(const std::string& path) { std::ofstream(path, std::ios::app) << ""; }

inline int entriesIn(const std::string& dir) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
    return count;
}

// Open descriptors of the calling process; the directory stream's own
// descriptor is not counted.
inline int countOpenFds() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) throw std::runtime_error("cannot list /proc/self/fd");
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count - 1;
}

// True when the calling process has no child left, running or unreaped.
inline bool noChildrenLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Waits up to ten seconds for `done`; a runner that dispatches wrongly makes
// the caller time out rather than hang.
template <typename Done>
bool waitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The payload of a "big" result: `bytes` bytes cycling through 0..250.
inline std::string patternBytes(std::size_t bytes) {
    std::string out(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>(i % 251);
    return out;
}

// Operations:
//   echo:T          returns T
//   sleep:MS:T      sleeps MS milliseconds, returns T
//   throw:M         throws std::runtime_error(M)
//   pid             returns the running process's id
//   fds             returns how many descriptors the running process holds
//   mirror:D        returns D reversed
//   big:N           returns patternBytes(N)
//   kill-once:F     the first time (no file F yet) creates F and dies by
//                   SIGKILL; afterwards returns "survived"
//   die-kill:F, die-exit7:F, die-abort:F
//                   appends a line to F, then dies by SIGKILL, _exit(7) or
//                   abort()
//   wait-for:F      returns "released" once file F exists
//   touch:F         creates F, returns the process id
//   barrier:D:N     creates a file in directory D named after the process id,
//                   waits until D holds N files, returns the descriptor count
//   signal-parent   after 50 ms sends SIGUSR1 to the parent, 20 ms later
//                   returns "signalled"
//   hang-once:F, stop-once:F
//                   the first time (no file F yet) creates F and never
//                   answers: sleeps for good, or stops itself with SIGSTOP;
//                   afterwards returns "answered"
inline std::string runTestJob(const std::string& job) {
    const auto colon = job.find(':');
    const std::string op = job.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : job.substr(colon + 1);
    const std::string pid = std::to_string(::getpid());

    if (op == "echo") return arg;
    if (op == "sleep") {
        const auto split = arg.find(':');
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg.substr(0, split))));
        return arg.substr(split + 1);
    }
    if (op == "throw") throw std::runtime_error(arg);
    if (op == "pid") return pid;
    if (op == "fds") return std::to_string(countOpenFds());
    if (op == "mirror") return std::string(arg.rbegin(), arg.rend());
    if (op == "big") return patternBytes(std::stoul(arg));
    if (op == "kill-once") {
        if (fileExists(arg)) return "survived";
        touchFile(arg);
        ::raise(SIGKILL);
    }
    if (op == "die-kill" || op == "die-exit7" || op == "die-abort") {
        std::ofstream(arg, std::ios::app) << pid << '\n';
        if (op == "die-kill") ::raise(SIGKILL);
        if (op == "die-exit7") ::_exit(7);
        // No core file: none is wanted, and the cause would read differently.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
    if (op == "wait-for")
        return waitUntil([&] { return fileExists(arg); }) ? "released" : "timed out";
    if (op == "touch") {
        touchFile(arg);
        return pid;
    }
    if (op == "barrier") {
        const auto split = arg.find(':');
        const std::string dir = arg.substr(0, split);
        const int parties = std::stoi(arg.substr(split + 1));
        touchFile(dir + "/" + pid);
        if (!waitUntil([&] { return entriesIn(dir) >= parties; })) return "timed out";
        return std::to_string(countOpenFds());
    }
    if (op == "hang-once" || op == "stop-once") {
        if (fileExists(arg)) return "answered";
        touchFile(arg);
        if (op == "stop-once") ::raise(SIGSTOP);
        for (;;) ::pause();
    }
    if (op == "signal-parent") {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(::getppid(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return "signalled";
    }
    throw std::runtime_error("unknown test job " + op);
}

// A fresh directory under the system's temporary directory, removed with
// everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "gaitlab_evolve_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string subdir(const std::string& name) const {
        std::filesystem::create_directory(path(name));
        return path(name);
    }

  private:
    std::string dir;
};

inline int linesIn(const std::string& path) {
    std::ifstream in(path);
    return static_cast<int>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

}  // namespace gaitlab::testing
