/*
 * Streams raw frames to an ffmpeg child process and puts the video in place only if that process
 * exits with 0. The constructor does the checks; the first addFrame calls start, which spawns
 * ffmpeg on the temporary's path, and later frames go down the same pipe. finish closes the pipe,
 * reaps the child and commits. The encoder pid doubles as state: -1 means there is no child to
 * wait for. A failure in addFrame sticks, so nothing is committed after it.
 */
#include "app/video_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

// The dot must follow the last slash: "runs.v2/out" has no extension, "runs.v2/out.mp4" gives
// ".mp4". Case is kept, so ".MP4" matches no video type.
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
    // With <= a trailing colon still yields its empty entry: for "/bin:" the second round has from
    // = to = 5 and tries the working directory.
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

// A pipe may take only part of a frame, so this goes on from where the last write stopped. An
// interrupted write is retried; another error, such as a dead reader, gives false.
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

}  // namespace

VideoRecorder::VideoRecorder(std::string path, bool overwrite, int framesPerSecond)
    : path(std::move(path)), framesPerSecond(framesPerSecond) {
    const auto type = videoTypes().find(extensionOf(this->path));
    if (type == videoTypes().end()) {
        throw std::invalid_argument("cannot record " + this->path +
                                    ": give it one of the video types .mp4, .mov, .mkv, .webm, "
                                    ".avi, .gif");
    }
    // Holds the extension with its dot, the key that start looks up again; at cannot throw there,
    // since only a key found here is stored.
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
    // Comes after the other checks, so a refused recording never gets as far as a PendingFile.
    output = std::make_unique<PendingFile>(this->path);
}

VideoRecorder::~VideoRecorder() {
    if (!finished) {
        std::fprintf(stderr,
                     "gaitlab: recording stopped before the episode's end; %s not written\n",
                     path.c_str());
    }
    if (encoder > 0) {
        // Abandoned: the encoder's file goes with the temporary.
        if (pipeToEncoder >= 0) ::close(pipeToEncoder);
        ::kill(encoder, SIGTERM);
        // The child is reaped before the members are destroyed, so ffmpeg is no longer writing
        // when output goes.
        int status = 0;
        while (::waitpid(encoder, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool VideoRecorder::start(int frameWidth, int frameHeight) {
    width = frameWidth;
    height = frameHeight;
    // A write to an encoder that has died must fail, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Close-on-exec keeps the write end out of ffmpeg. If the child held it too, it would never
    // see the end of its input and waitForEncoder would hang.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;

    const VideoType& type = videoTypes().at(format);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Raw video has no header, so size, pixel format and rate must stand before -i; what follows
    // the input applies to the output.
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
    // The muxer is named outright, so the format does not depend on how the temporary's name ends.
    args.insert(args.end(), {"-f", type.muxer, output->temporaryPath()});
    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must stay unchanged until the spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on standard input does not inherit close-on-exec, so it stays open in ffmpeg.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    const int error = posix_spawnp(&encoder, kEncoder, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (error != 0) {
        // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling or
        // awaiting it.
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
    // ffmpeg cuts the stream by byte count alone, 640 x 480 x 3 = 921600 per frame, so one frame
    // of another size would shift all that follow.
    if (frameWidth != width || frameHeight != height ||
        !writeAll(pipeToEncoder, rgb, static_cast<std::size_t>(width) * height * 3)) {
        failed = true;
        return false;
    }
    ++frames;
    return true;
}

// Returns the exit status, 128 plus the signal number if a signal ended ffmpeg (9 gives 137), or
// -1 if waiting failed.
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
    return 128 + WTERMSIG(status);
}

int VideoRecorder::finish() {
    if (finished) return failed ? 1 : 0;
    // Set before the outcome is known, so that the destructor does not report the recording a
    // second time.
    finished = true;
    if (encoder < 0) {
        if (!failed)
            std::fprintf(stderr, "gaitlab: no frames to record; %s not written\n", path.c_str());
        failed = true;
        return 1;
    }
    const int status = waitForEncoder();
    // A failed frame counts even when ffmpeg exits with 0: the file may be playable but lacks
    // frames.
    if (status != 0 || failed) {
        std::fprintf(stderr,
                     "gaitlab: %s failed (exit status %d) after %d frames; %s not written\n",
                     kEncoder, status, frames, path.c_str());
        failed = true;
        output.reset();
        return 1;
    }
    try {
        output->commit();
    } catch (const FileError& error) {
        std::fprintf(stderr, "gaitlab: %s\n", error.what());
        failed = true;
        return 1;
    }
    return 0;
}

}  // namespace gaitlab
