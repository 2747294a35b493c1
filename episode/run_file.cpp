#include "episode/run_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "brain/network_file.h"
#include "episode/network_fit.h"
#include "humanoid/body_library.h"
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
    settings["body"] = e.body.name;
    settings["net"] = kNetNames.name(e.net);
    settings["fitness"] = kFitnessNames.name(e.fitness);
    settings["seconds"] = e.seconds;
    if (e.body.recordedByName) {
        // Exactly the fields such a run was started with.
        settings["control"] = kControlNames.name(e.control.value_or(ControlMode::Target));
        settings["sense"] = e.sense;
        return;
    }
    // The whole body, so that the run replays and resumes the same whatever
    // becomes of the file it came from.
    settings["body_definition"] = json::parse(e.body.definition->canonical);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(e.body.definition->hash));
    settings["body_hash"] = hash;
    // The control and the sense set the episodes run with, whether chosen or
    // the body's own, where one word says it.
    const std::shared_ptr<const BodyDefinition> driven = episodeBody(e);
    const ControlMode control = driven->channels.front().control;
    const bool oneControl =
        std::all_of(driven->channels.begin(), driven->channels.end(),
                    [control](const ChannelDefinition& c) { return c.control == control; });
    if (oneControl) settings["control"] = kControlNames.name(control);
    if (!driven->senseSet.empty()) settings["sense"] = driven->senseSet;
    if (!e.hidden.empty()) settings["hidden"] = e.hidden;
}

EpisodeSettings readEpisodeFields(const json& j) {
    // Each table names its choice as run.json's key does.
    const auto pick = [&j](const auto& names) {
        return names.parse(j.at(names.what).template get<std::string>());
    };
    EpisodeSettings e;
    const std::string body = j.at("body").get<std::string>();
    if (j.contains("body_definition")) {
        e.body = BodyChoice{body, bodyFromText(j.at("body_definition").dump(), "body_definition"),
                            false};
        if (j.contains(kControlNames.what)) e.control = pick(kControlNames);
        if (j.contains("sense")) e.sense = j.at("sense").get<std::string>();
        if (j.contains("hidden")) e.hidden = j.at("hidden").get<std::vector<int>>();
    } else {
        // Runs from before run.json held the body: a built-in body's name,
        // with the control and senses always written out.
        if (body != "sound" && body != "lab") {
            throw std::invalid_argument("unknown body '" + body + "'");
        }
        e.body = BodyChoice{body, builtInBody(body), true};
        e.control = pick(kControlNames);
        // Runs from before the body had a choice of senses all read posture.
        e.sense = j.contains("sense") ? j.at("sense").get<std::string>() : std::string("posture");
        if (e.sense != "posture" && e.sense != "balance") {
            throw std::invalid_argument("unknown sense '" + e.sense + "'");
        }
    }
    e.net = pick(kNetNames);
    e.fitness = pick(kFitnessNames);
    e.seconds = j.at("seconds").get<double>();
    // Settings the body cannot take are refused here rather than in an episode.
    if (!isPlausibleShape(episodeNetwork(e).shape)) {
        throw std::invalid_argument("implausible hidden layer sizes");
    }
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
        e.body = chooseBody(*body);
        e.sense.clear();  // a body given brings its own senses
    }
    if (sense) e.sense = *sense;
    if (control) e.control = *control;
    if (net) e.net = *net;
    if (hidden) e.hidden = *hidden;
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

std::vector<float> readNetworkWeights(const std::string& path, const NetworkShape& shape,
                                      const BodyDefinition& body) {
    File file = openRegularFile(path);
    checkNetworkFitsBody(file.get(), path, shape, body);
    return readNetworkFile(file.get(), shape, path).weights;
}

}  // namespace gaitlab
