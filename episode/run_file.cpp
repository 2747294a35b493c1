#include "episode/run_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "brain/network_file.h"
#include "episode/episode_setting_rows.h"
#include "episode/network_fit.h"
#include "humanoid/body_library.h"
#include "io/file_error.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

using nlohmann::json;

}  // namespace

std::string readRunJson(const std::string& path) { return readRegularFile(path, kMaxRunJsonBytes); }

json parseRunJson(const std::string& text) {
    json all = json::parse(text, nullptr, false);
    if (all.is_discarded()) throw RunFileError("not JSON");
    if (!all.is_object()) throw RunFileError("not a JSON object");
    return all;
}

void writeEpisodeFields(json& settings, const EpisodeSettings& e) {
    settings["body"] = e.body.name;
    settings["net"] = kNetNames.name(e.net);
    writeSettings(episodeSettingRows(), e, settings);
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

EpisodeSettings readEpisodeFields(const JsonField& j) {
    EpisodeSettings e;
    const std::string body = j.at("body").text();
    if (j.has("body_definition")) {
        const JsonField definition = j.at("body_definition");
        if (!definition.json().is_object()) definition.fail("expected a body's object");
        e.body = BodyChoice{body, bodyFromText(definition.json().dump(), "body_definition"), false};
        if (j.has(kControlNames.what)) e.control = j.at(kControlNames.what).choice(kControlNames);
        if (j.has("sense")) e.sense = j.at("sense").text();
        if (j.has("hidden")) e.hidden = j.at("hidden").wholes(kMaxHiddenLayers, 1, kMaxLayerSize);
    } else {
        // Runs from before run.json held the body: a built-in body's name,
        // with the control and senses always written out.
        if (body != "sound" && body != "lab") j.at("body").fail("unknown body '" + body + "'");
        e.body = BodyChoice{body, builtInBody(body), true};
        e.control = j.at(kControlNames.what).choice(kControlNames);
        // Runs from before the body had a choice of senses all read posture.
        e.sense = j.has("sense") ? j.at("sense").text() : std::string("posture");
        if (e.sense != "posture" && e.sense != "balance") {
            j.at("sense").fail("unknown sense '" + e.sense + "'");
        }
    }
    e.net = j.at(kNetNames.what).choice(kNetNames);
    readSettings(episodeSettingRows(), j, e);
    // Settings the body cannot take are refused here rather than in an episode.
    try {
        if (!isPlausibleShape(episodeNetwork(e).shape)) {
            j.fail("implausible hidden layer sizes");
        }
    } catch (const RunFileError&) {
        throw;
    } catch (const std::invalid_argument& error) {
        j.fail(error.what());
    }
    return e;
}

RecordedEpisode parseRecordedEpisode(const std::string& text) {
    const json all = parseRunJson(text);
    const JsonField j = runJsonTop(all).at("settings");
    RecordedEpisode recorded;
    recorded.episode = readEpisodeFields(j);
    recorded.seed = j.at("seed").seed();
    return recorded;
}

std::optional<std::string> runJsonFor(const std::string& networkPath) {
    const std::string parent = networkPath.find('/') == std::string::npos
                                   ? std::string(".")
                                   : networkPath.substr(0, networkPath.rfind('/'));
    for (const std::string& dir : {parent, parent + "/.."}) {
        const std::string path = dir + "/run.json";
        // A run.json of any kind is the run's, and is refused if it cannot be
        // read; only a missing one means the file lies in no run.
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0) return path;
    }
    return std::nullopt;
}

RecordedEpisode recordedEpisodeFor(const std::string& networkPath) {
    const std::optional<std::string> path = runJsonFor(networkPath);
    if (!path) return RecordedEpisode{};
    try {
        return parseRecordedEpisode(readRunJson(*path));
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(*path + ": " + error.what());
    }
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
