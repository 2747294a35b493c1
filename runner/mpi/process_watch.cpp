#include "runner/mpi/process_watch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace gaitlab {

namespace {

std::string firstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string linkTarget(const std::string& path) {
    char target[256];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

ProcessIdentity thisProcess() {
    ProcessIdentity self;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) self.host = host;
    const std::string boot = firstLineOf("/proc/sys/kernel/random/boot_id");
    const std::string pidNamespace = linkTarget("/proc/self/ns/pid");
    // Without either, no other process can be sure it shares this one's ids.
    if (!boot.empty() && !pidNamespace.empty()) self.machine = boot + " " + pidNamespace;
    self.pid = static_cast<long>(::getpid());
    return self;
}

ProcessWatch::ProcessWatch(const std::vector<ProcessIdentity>& processes) {
    const ProcessIdentity self = thisProcess();
    fds.resize(processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const ProcessIdentity& process = processes[i];
        if (self.machine.empty() || process.machine != self.machine || process.pid == self.pid) {
            continue;
        }
        // Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open
        // without C linkage, so C++ cannot link against it.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
        if (fd >= 0) {
            fds[i].reset(fd);
        } else if (errno == ESRCH && !endedBefore) {
            endedBefore = i;
        }
        // Any other failure (a kernel older than 5.3) leaves it unwatched.
    }
}

std::optional<std::size_t> ProcessWatch::wait(std::chrono::microseconds timeout) const {
    if (endedBefore) return endedBefore;
    std::vector<pollfd> polled;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].valid()) continue;
        polled.push_back({fds[i].get(), POLLIN, 0});
        indices.push_back(i);
    }
    const long long micros = timeout.count();
    const timespec span{static_cast<time_t>(micros / 1000000),
                        static_cast<long>(micros % 1000000) * 1000};
    // An interrupted wait simply ends early; the caller looks at its flags.
    if (::ppoll(polled.data(), polled.size(), &span, nullptr) <= 0) return std::nullopt;
    for (std::size_t k = 0; k < polled.size(); ++k) {
        if (polled[k].revents != 0) return indices[k];
    }
    return std::nullopt;
}

}  // namespace gaitlab
