#include "episode/run_file.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "brain/network_file.h"
#include "io/file_error.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

using nlohmann::json;

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fileError("cannot read", path, errno);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void writeEpisodeFields(json& settings, const EpisodeSettings& e) {
    settings["body"] = kBodyNames.name(e.body);
    settings["control"] = kControlNames.name(e.control);
    settings["net"] = kNetNames.name(e.net);
    settings["sense"] = kSensingNames.name(e.sensing);
    settings["fitness"] = kFitnessNames.name(e.fitness);
    settings["seconds"] = e.seconds;
}

EpisodeSettings readEpisodeFields(const json& j) {
    // Each table names its choice as run.json's key does.
    const auto pick = [&j](const auto& names) {
        return names.parse(j.at(names.what).template get<std::string>());
    };
    EpisodeSettings e;
    e.body = pick(kBodyNames);
    e.control = pick(kControlNames);
    e.net = pick(kNetNames);
    // Runs from before the body had a choice of senses all read posture.
    e.sensing = j.contains(kSensingNames.what) ? pick(kSensingNames) : Sensing::Posture;
    e.fitness = pick(kFitnessNames);
    e.seconds = j.at("seconds").get<double>();
    return e;
}

RecordedEpisode parseRecordedEpisode(const std::string& text) {
    try {
        const json all = json::parse(text);
        const json& j = all.at("settings");
        RecordedEpisode recorded;
        recorded.episode = readEpisodeFields(j);
        recorded.seed = j.at("seed").get<std::uint64_t>();
        return recorded;
    } catch (const json::exception& error) {
        throw std::invalid_argument(std::string("not a run's settings: ") + error.what());
    }
}

RecordedEpisode recordedEpisodeFor(const std::string& networkPath) {
    const std::string parent = networkPath.find('/') == std::string::npos
                                   ? std::string(".")
                                   : networkPath.substr(0, networkPath.rfind('/'));
    for (const std::string& dir : {parent, parent + "/.."}) {
        const std::string path = dir + "/run.json";
        if (::access(path.c_str(), R_OK) != 0) continue;
        try {
            return parseRecordedEpisode(readWhole(path));
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument(path + ": " + error.what());
        }
    }
    return RecordedEpisode{};
}

EpisodeSettings EpisodeChoices::over(EpisodeSettings e) const {
    if (body) {
        e.body = *body;
        e.sensing = defaultSensing(e.body);
    }
    if (sensing) e.sensing = *sensing;
    if (control) e.control = *control;
    if (net) e.net = *net;
    if (fitness) e.fitness = *fitness;
    if (seconds) e.seconds = *seconds;
    return e;
}

RecordedEpisode chosenEpisodeFor(const std::string& networkPath, const EpisodeChoices& choices) {
    RecordedEpisode recorded = recordedEpisodeFor(networkPath);
    recorded.episode = choices.over(recorded.episode);
    if (choices.seed) recorded.seed = *choices.seed;
    return recorded;
}

std::vector<float> readNetworkWeights(const std::string& path, const NetworkShape& shape) {
    File file = openRegularFile(path);
    return readNetworkFile(file.get(), shape, path).weights;
}

}  // namespace gaitlab
