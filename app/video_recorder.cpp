/*
 * Records frames to a video by piping raw RGB pixels into an ffmpeg child process. The constructor
 * checks the target and the encoder and opens a temporary file; the first addFrame() starts the
 * child at that frame's size, and later ones feed the same pipe. finish() closes the pipe, waits
 * for the child and commits the temporary to the target if all went well. A failure is remembered
 * in `failed`, which refuses further frames and makes finish() return 1. Destroying the recorder
 * before finish() stops the child and leaves the target unwritten.
 */
#include "app/video_recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "io/file_error.h"

extern char** environ;

namespace gaitlab {

namespace {

struct VideoType {
    const char* muxer;
    std::vector<std::string> codec;  // encoder options; empty: ffmpeg's choice
};

// Keyed by extension with its dot, in lower case, so ".MP4" is not found. The map is static, so
// the reference start() takes into it stays valid.
const std::map<std::string, VideoType>& videoTypes() {
    static const std::vector<std::string> h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    // The index first, so that a player can start before the whole file is in.
    std::vector<std::string> streamable = h264;
    streamable.insert(streamable.end(), {"-movflags", "+faststart"});
    static const std::map<std::string, VideoType> types{
        {".mp4", {"mp4", streamable}},
        {".mov", {"mov", streamable}},
        {".mkv", {"matroska", h264}},
        {".webm", {"webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p"}}},
        {".avi", {"avi", {}}},
        {".gif", {"gif", {}}},
    };
    return types;
}

// A dot before the last slash belongs to a directory: "clips.d/run" has no extension, while
// "clips.d/run.mp4" gives ".mp4".
std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    // The bound is inclusive so that an empty last entry is seen too; an empty entry in PATH means
    // the working directory, hence ".".
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

// A pipe may take a large frame in several pieces, so this goes on from where the last write
// stopped, and retries one that a signal interrupted.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

constexpr const char* kEncoder = "ffmpeg";

// Removes the temporaries of recordings to the same target that no living
// recording holds: those of one killed (SIGKILL, a crash) before it could
// remove its own. `prefix` is "<target>.tmp.", `own` this recording's.
void removeAbandonedTemporaries(const std::string& prefix, const std::string& own) {
    const std::size_t slash = prefix.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : prefix.substr(0, slash);
    const std::string stem = prefix.substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // Exactly our naming: the stem and six letters or digits.
        if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) continue;
        const std::string path = dir + "/" + name;
        if (path == own) continue;
        // Opening must neither follow a symbolic link nor wait on a FIFO that happens to fit the
        // naming.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        // A living recording holds this lock on its temporary, so getting it without waiting shows
        // that the owner is gone. The file is unlinked while the lock is still held.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(listing);
}

}  // namespace

VideoRecorder::VideoRecorder(std::string path, bool overwrite, int framesPerSecond)
    : path(std::move(path)), framesPerSecond(framesPerSecond) {
    const auto type = videoTypes().find(extensionOf(this->path));
    if (type == videoTypes().end()) {
        throw std::invalid_argument("cannot record " + this->path +
                                    ": give it one of the video types .mp4, .mov, .mkv, .webm, "
                                    ".avi, .gif");
    }
    format = type->first;
    struct stat existing;
    if (!overwrite && ::stat(this->path.c_str(), &existing) == 0) {
        throw std::invalid_argument("will not record over " + this->path +
                                    ", which exists (--overwrite replaces it once the new video "
                                    "is complete)");
    }
    if (!onPath(kEncoder)) {
        throw std::invalid_argument(std::string("cannot record: ") + kEncoder +
                                    " is not installed (scripts/deps.sh installs it)");
    }
    // Created after the checks above, so a refused recording leaves no temporary behind.
    output = std::make_unique<PendingFile>(this->path);
    const std::string& temporary = output->temporaryPath();
    // The lock lasts as long as this descriptor, and the system drops it however the process ends.
    // Close-on-exec keeps the encoder from inheriting the descriptor and holding the lock after
    // its parent has died.
    temporaryLock = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (temporaryLock >= 0 && ::flock(temporaryLock, LOCK_EX | LOCK_NB) == 0) {
        // Cutting the six varying characters leaves the prefix that recordings to this target
        // share.
        removeAbandonedTemporaries(temporary.substr(0, temporary.size() - 6), temporary);
    }
}

VideoRecorder::~VideoRecorder() {
    if (!finished) {
        std::fprintf(stderr,
                     "gaitlab: recording stopped before the episode's end; %s not written\n",
                     path.c_str());
    }
    // Waiting for the child here means it has stopped writing before the members, the pending file
    // among them, are destroyed.
    if (encoder > 0) {
        // Abandoned: the encoder's file goes with the temporary.
        if (pipeToEncoder >= 0) ::close(pipeToEncoder);
        ::kill(encoder, SIGTERM);
        int status = 0;
        while (::waitpid(encoder, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (encoderErrors >= 0) ::close(encoderErrors);
    if (temporaryLock >= 0) ::close(temporaryLock);
}

bool VideoRecorder::start(int frameWidth, int frameHeight) {
    width = frameWidth;
    height = frameHeight;
    // A write to an encoder that has died must fail, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Close-on-exec matters for the write end: if the encoder inherited it, its input would never
    // end and finish() would wait forever. The copies made by dup2 below stay open in the child.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;

    const VideoType& type = videoTypes().at(format);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> args{kEncoder,
                                  "-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-nostdin",
                                  "-y",
                                  "-f",
                                  "rawvideo",
                                  "-pixel_format",
                                  "rgb24",
                                  "-video_size",
                                  size,
                                  "-framerate",
                                  std::to_string(framesPerSecond),
                                  "-i",
                                  "pipe:0"};
    args.insert(args.end(), type.codec.begin(), type.codec.end());
    // The muxer is named because the temporary's name does not end in the video's extension. The
    // temporary exists already, which is why the options include -y.
    args.insert(args.end(), {"-f", type.muxer, output->temporaryPath()});
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change until the spawn has
    // returned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Errors collect in a memory file rather than a pipe, so nobody has to read them while the
    // encoder runs.
    if (encoderErrors < 0) encoderErrors = ::memfd_create("ffmpeg-stderr", MFD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    if (encoderErrors >= 0) {
        posix_spawn_file_actions_adddup2(&actions, encoderErrors, STDERR_FILENO);
    }
    const int error = posix_spawnp(&encoder, kEncoder, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // posix_spawnp returns the error number itself. Resetting `encoder` to -1 keeps the destructor
    // from signalling or waiting for a process that was not started.
    if (error != 0) {
        encoder = -1;
        ::close(fds[1]);
        std::fprintf(stderr, "gaitlab: cannot start %s: %s\n", kEncoder, std::strerror(error));
        return false;
    }
    pipeToEncoder = fds[1];
    return true;
}

bool VideoRecorder::addFrame(const unsigned char* rgb, int frameWidth, int frameHeight) {
    if (failed) return false;
    if (frames == 0 && encoder < 0 && !start(frameWidth, frameHeight)) {
        failed = true;
        return false;
    }
    // Raw video carries no frame boundaries: the encoder counts off width * height * 3 bytes,
    // 921600 for 640 x 480, so a frame of another size would shift all that follow. A resized
    // window therefore fails the recording.
    if (frameWidth != width || frameHeight != height ||
        !writeAll(pipeToEncoder, rgb, static_cast<std::size_t>(width) * height * 3)) {
        failed = true;
        return false;
    }
    ++frames;
    return true;
}

int VideoRecorder::waitForEncoder() {
    ::close(pipeToEncoder);  // the end of the input: ffmpeg completes the file
    pipeToEncoder = -1;
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(encoder, &status, 0)) < 0 && errno == EINTR) {
    }
    encoder = -1;
    if (waited < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention for a death by signal: SIGTERM, 15, gives 143.
    return 128 + WTERMSIG(status);
}

std::string VideoRecorder::encoderSaid() const {
    if (encoderErrors < 0) return "";
    // Its last words are what went wrong; the rest is context.
    constexpr off_t kTail = 4096;
    const off_t size = ::lseek(encoderErrors, 0, SEEK_END);
    if (size <= 0) return "";
    // With 5000 bytes of messages, reading starts at 904 and takes the last 4096.
    const off_t from = size > kTail ? size - kTail : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    const ssize_t got = ::pread(encoderErrors, text.data(), text.size(), from);
    if (got <= 0) return "";
    text.resize(static_cast<std::size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // Trailing line ends are gone by now, so what follows the last remaining break is the final
    // line. A carriage return counts as a break too.
    const std::size_t start = text.find_last_of("\r\n");
    std::string last = start == std::string::npos ? text : text.substr(start + 1);
    constexpr std::size_t kLongest = 200;
    if (last.size() > kLongest) last = last.substr(0, kLongest) + "...";
    return last;
}

int VideoRecorder::finish() {
    if (finished) return failed ? 1 : 0;
    // Set before anything can fail, so that a second call just repeats the result and the
    // destructor does not report the recording as stopped early.
    finished = true;
    if (encoder < 0) {
        if (!failed)
            std::fprintf(stderr, "gaitlab: no frames to record; %s not written\n", path.c_str());
        failed = true;
        return 1;
    }
    const int status = waitForEncoder();
    // An encoder that exits with 0 is not enough: after a failed frame it may have completed a
    // shortened video, which is dropped as well.
    if (status != 0 || failed) {
        const std::string said = encoderSaid();
        std::fprintf(stderr, "gaitlab: %s failed (exit status %d) after %d frames%s%s; %s not written\n",
                     kEncoder, status, frames, said.empty() ? "" : ": ", said.c_str(),
                     path.c_str());
        failed = true;
        output.reset();
        return 1;
    }
    try {
        // Reached once the encoder has exited with 0, so the file put in place is complete.
        output->commit();
    } catch (const FileError& error) {
        std::fprintf(stderr, "gaitlab: %s\n", error.what());
        failed = true;
        return 1;
    }
    return 0;
}

}  // namespace gaitlab
