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

// Text with every number exact (floats in hexadecimal notation).
std::string encodeJob(const EpisodeJob& job);
// Throws std::invalid_argument for text that encodeJob did not write.
EpisodeJob decodeJob(const std::string& text);

std::string encodeResult(const EpisodeResult& result);
EpisodeResult decodeResult(const std::string& text);

// The workers' function: a job's text in, its result's text out.
std::string runEpisodeJob(const std::string& job);

}  // namespace gaitlab
