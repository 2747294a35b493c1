#pragma once

#include <string>
#include <vector>

#include "episode/episode.h"

namespace gaitlab {

// One episode as a worker receives it: opaque bytes to the runners, so that
// the same job runs in this process, in a forked worker or on another host.
struct EpisodeJob {
    EpisodeSettings settings;
    StartKey key;
    std::vector<float> weights;
};

// Framed records (io/record.h) with every number exact.
std::string encodeJob(const EpisodeJob& job);
// Throws RecordError (a std::invalid_argument) for bytes that encodeJob did
// not write.
EpisodeJob decodeJob(const std::string& bytes);

std::string encodeResult(const EpisodeResult& result);
EpisodeResult decodeResult(const std::string& bytes);

// The workers' function: a job's record in, its result's record out.
std::string runEpisodeJob(const std::string& job);

}  // namespace gaitlab
