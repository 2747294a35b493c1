#pragma once

namespace gaitlab {

// Takes the window's frames, one per stepped cycle, for as long as the scene
// plays; the shell ends the program with the status finish() returns.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // One frame of rgb24 pixels, `width` * `height` * 3 bytes, top row first.
    // False once the frames can no longer be taken; finish() then says why.
    virtual bool addFrame(const unsigned char* rgb, int width, int height) = 0;
    // No more frames: completes the output. Returns the exit status, having
    // said in one line on standard error what went wrong, if anything did.
    virtual int finish() = 0;
};

}  // namespace gaitlab
