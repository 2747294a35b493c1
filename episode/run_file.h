#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "episode/episode.h"

namespace gaitlab {

// How a run scored its networks, as its run.json records it: all a window or
// an evaluation needs to replay one of its episodes. The evolution tool's
// run directory writes the same fields through these functions, so the
// two programs can never disagree on a name.
struct RecordedEpisode {
    EpisodeSettings episode;
    std::uint64_t seed = 1;
};

// The episode's fields of run.json's "settings" object.
void writeEpisodeFields(nlohmann::json& settings, const EpisodeSettings& episode);
// Throws nlohmann::json::exception for a missing or mistyped field and
// std::invalid_argument for an unknown name.
EpisodeSettings readEpisodeFields(const nlohmann::json& settings);

// The episode and seed from a run.json text; throws std::invalid_argument
// with one line.
RecordedEpisode parseRecordedEpisode(const std::string& runJson);

// The settings a network file was scored with: its run directory's, when the
// file lies in one (as champion.net or best/gNNNN.net), else the defaults.
// Throws FileError or std::invalid_argument (naming run.json) for a run.json
// that cannot be read.
RecordedEpisode recordedEpisodeFor(const std::string& networkPath);

}  // namespace gaitlab
