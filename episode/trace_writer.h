#pragma once

#include <cstdio>

#include "episode/episode.h"

namespace gaitlab {

// Writes an episode's trajectory as CSV: the start, the time, every segment's
// position and orientation (quaternion w, x, y, z) and each channel's
// effort, one row per step, every number exact to the last bit ("%.17g").
// For a body that senses commands, each command as it takes hold, as a
// comment line before the first row it drives (command_schedule.h), so that
// the trace is also the schedule that replays it.
class TraceWriter : public EpisodeObserver {
  public:
    explicit TraceWriter(std::FILE* out) : out(out) {}
    // Columns named after the body's segments, and one effort per channel.
    static void writeHeader(std::FILE* out, const BodyDefinition& body);
    void beginEpisode(long long start) {
        currentStart = start;
        commandWritten = false;
    }
    void afterStep(double time, const Humanoid& figure) override;

  private:
    std::FILE* out;
    long long currentStart = 0;
    bool commandWritten = false;
    Command lastCommand;
};

}  // namespace gaitlab
