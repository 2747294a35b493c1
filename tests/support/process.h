#pragma once

// A tool binary run as a separate process, as a user runs it: its exit
// status, standard output and standard error.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gaitlab::process {

struct Result {
    int status = -1;  // exit status, or -1 if the process did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline Result resultOf(int status, const std::string& outPath, const std::string& errPath) {
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Starts `binary` in `dir` with its standard output and error going to
// `outPath` and `errPath`. The alarm, which exec keeps, ends a binary that
// hangs after `alarmSeconds`.
inline pid_t start(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& dir, const std::string& outPath, const std::string& errPath,
                   unsigned alarmSeconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::close(out);
        ::close(err);
        ::alarm(alarmSeconds);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits for `child` for up to `limit`; nothing if it is still running then.
inline std::optional<int> waitFor(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(child, &status, WNOHANG);
        if (reaped == child) return status;
        if (reaped < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs `binary` to the end.
inline Result run(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& dir, unsigned alarmSeconds = 120) {
    const std::string outPath = dir + "/.stdout";
    const std::string errPath = dir + "/.stderr";
    const pid_t child = start(binary, args, dir, outPath, errPath, alarmSeconds);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Result result = resultOf(status, outPath, errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}

inline std::string commandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
    return line;
}

}  // namespace gaitlab::process
