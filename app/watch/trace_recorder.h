#pragma once

#include <memory>
#include <string>

#include "app/watch/watch_scene.h"
#include "episode/trace_writer.h"
#include "io/atomic_write.h"

namespace gaitlab {

// Writes the watched episode's trajectory in the columns gaitevolve eval
// --trace writes, through the same writer: the first play that reaches the
// episode's end, from its first step. A restart begins the file afresh; the
// file appears only when a play has ended, so a window closed earlier leaves
// whatever was at the path before untouched. A push is written where it
// takes hold, as a comment line before the first row it changes, so a pushed
// episode's trace says that it is perturbed and from which step.
class TraceRecorder : public WatchObserver {
  public:
    // Creates the temporary at once, so that an unwritable path is refused
    // before any window opens; the columns are `body`'s. Throws FileError.
    TraceRecorder(std::string path, long long start, std::shared_ptr<const BodyDefinition> body);
    ~TraceRecorder() override;

    void afterStep(double time, const Humanoid& figure) override;
    void restarted() override;
    void pushed(double time, double sideways, double forward) override;
    void ended(const EpisodeResult& result) override;

    bool written() const { return done; }
    bool failed() const override { return writeFailed; }

  private:
    void begin();

    std::string path;
    long long start;
    std::shared_ptr<const BodyDefinition> body;
    std::unique_ptr<PendingFile> file;
    std::unique_ptr<TraceWriter> writer;
    bool done = false;
    bool writeFailed = false;
};

}  // namespace gaitlab
