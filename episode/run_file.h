#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "brain/network_shape.h"
#include "episode/episode.h"
#include "episode/run_fields.h"

namespace gaitlab {

// How a run scored its networks, as its run.json records it: all a window or
// an evaluation needs to replay one of its episodes. The evolution tool's
// run directory writes the same fields through these functions, so the
// two programs can never disagree on a name.
struct RecordedEpisode {
    EpisodeSettings episode;
    std::uint64_t seed = 1;
};

// Far beyond any run's settings (a body file and an initial network of a
// million weights); a larger run.json is not one.
inline constexpr std::size_t kMaxRunJsonBytes = std::size_t{64} << 20;

// A run.json's bytes, read as every file of a run directory is read (a
// regular file, without blocking, at most kMaxRunJsonBytes). Throws FileError.
std::string readRunJson(const std::string& path);
// Its text as a JSON object; throws RunFileError.
nlohmann::json parseRunJson(const std::string& text);

// The episode's fields of run.json's "settings" object.
void writeEpisodeFields(nlohmann::json& settings, const EpisodeSettings& episode);
// Every field checked for its type and range; throws RunFileError naming the
// field, or std::invalid_argument for a body definition that is not a body.
EpisodeSettings readEpisodeFields(const JsonField& settings);

// The episode and seed from a run.json text; throws std::invalid_argument
// with one line.
RecordedEpisode parseRecordedEpisode(const std::string& runJson);

// The run.json of the run directory a network file lies in (as champion.net
// or best/gNNNN.net), whatever state it is in; nothing when there is none.
std::optional<std::string> runJsonFor(const std::string& networkPath);

// The settings a network file was scored with: its run directory's, when the
// file lies in one (as champion.net or best/gNNNN.net), else the defaults.
// Throws FileError or std::invalid_argument (naming run.json) for a run.json
// that cannot be read.
RecordedEpisode recordedEpisodeFor(const std::string& networkPath);

// The episode options a command line gave; those not given keep what the
// run recorded. gaitevolve eval and gaitlab --watch take the same.
struct EpisodeChoices {
    std::optional<std::string> body;  // a built-in body's name or a body file's path
    std::optional<ControlMode> control;
    std::optional<NetKind> net;
    std::optional<std::string> sense;  // one of the body's sense sets
    std::optional<std::vector<int>> hidden;
    std::optional<FitnessKind> fitness;
    std::optional<double> seconds;
    std::optional<std::uint64_t> seed;  // the run seed of the starts

    // The episode choices given over `episode`; a body given brings its own
    // senses unless a sense set is given too. Throws as chooseBody does.
    EpisodeSettings over(EpisodeSettings episode) const;
};

// The episode and seed a network file is replayed with: its run's
// (recordedEpisodeFor), the choices given winning. Fails as
// recordedEpisodeFor.
RecordedEpisode chosenEpisodeFor(const std::string& networkPath, const EpisodeChoices& choices);

// A network file's weights for a network of `shape` driving `body`. Throws
// FileError for a file that cannot be opened, std::invalid_argument for one
// made for another body (other input or output counts) and NetworkFileError,
// naming `path`, for one that is damaged or of other hidden layers.
std::vector<float> readNetworkWeights(const std::string& path, const NetworkShape& shape,
                                      const BodyDefinition& body);

}  // namespace gaitlab
