#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "app/frame_sink.h"
#include "io/atomic_write.h"

namespace gaitlab {

// Encodes frames into a video file with ffmpeg, fed raw rgb24 frames through
// a pipe at a fixed frame rate: the video plays at the frame rate however
// long each frame took to make. ffmpeg writes beside the target and the
// video replaces it only once ffmpeg has finished cleanly, so a failed or
// abandoned recording leaves the path as it was.
//
// .mp4, .mov and .mkv get H.264 in yuv420p, which every player takes; .webm
// VP9; .avi and .gif what ffmpeg picks for them.
//
// ffmpeg's own words go to memory, not the terminal: a failure is one line
// of ours that ends with ffmpeg's last one. The temporary is locked while a
// recording lives, so that a later recording to the same path can tell a
// killed one's temporary from a running one's, and removes it.
class VideoRecorder : public FrameSink {
  public:
    // Checks everything that can be checked before a window opens: a video
    // type it knows, an existing file only with `overwrite`, a writable
    // directory, ffmpeg on the PATH. Throws std::invalid_argument or
    // FileError with one line.
    VideoRecorder(std::string path, bool overwrite, int framesPerSecond = 60);
    // Abandons an unfinished recording: ffmpeg is stopped and its file removed.
    ~VideoRecorder() override;
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Starts ffmpeg with the first frame's size; every later frame must have
    // the same size.
    bool addFrame(const unsigned char* rgb, int width, int height) override;
    int finish() override;

    int framesWritten() const { return frames; }

  private:
    bool start(int width, int height);
    int waitForEncoder();
    // The last line ffmpeg wrote to its standard error, if any.
    std::string encoderSaid() const;

    std::string path;
    std::string format;  // ffmpeg's muxer name
    int framesPerSecond;
    std::unique_ptr<PendingFile> output;  // ffmpeg writes into its temporary
    int temporaryLock = -1;  // held on the temporary while this recording lives
    int encoderErrors = -1;  // an in-memory file that takes ffmpeg's standard error
    pid_t encoder = -1;
    int pipeToEncoder = -1;
    int width = 0, height = 0;
    int frames = 0;
    bool failed = false;
    bool finished = false;
};

}  // namespace gaitlab
