#include "episode/run_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "humanoid/body_library.h"
#include "io/file_error.h"

namespace gaitlab {

namespace {

using nlohmann::json;

template <typename Enum>
Enum pick(const json& value, const char* what,
          std::initializer_list<std::pair<const char*, Enum>> names) {
    const std::string name = value.at(what).get<std::string>();
    for (const auto& [text, e] : names) {
        if (name == text) return e;
    }
    throw std::invalid_argument(std::string("unknown ") + what + " '" + name + "'");
}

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
    settings["net"] = netName(e.net);
    settings["fitness"] = e.fitness == FitnessKind::Walk ? "walk" : "stand";
    settings["seconds"] = e.seconds;
    if (e.body.recordedByName) {
        // Exactly the fields such a run was started with.
        settings["control"] = controlName(e.control.value_or(ControlMode::Target));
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
    if (oneControl) settings["control"] = controlName(control);
    if (!driven->senseSet.empty()) settings["sense"] = driven->senseSet;
    if (!e.hidden.empty()) settings["hidden"] = e.hidden;
}

EpisodeSettings readEpisodeFields(const json& j) {
    EpisodeSettings e;
    const std::string body = j.at("body").get<std::string>();
    if (j.contains("body_definition")) {
        e.body = BodyChoice{body, bodyFromText(j.at("body_definition").dump(), "body_definition"),
                            false};
        if (j.contains("control")) {
            e.control = pick<ControlMode>(
                j, "control", {{"torque", ControlMode::Torque}, {"target", ControlMode::Target}});
        }
        if (j.contains("sense")) e.sense = j.at("sense").get<std::string>();
        if (j.contains("hidden")) e.hidden = j.at("hidden").get<std::vector<int>>();
    } else {
        // Runs from before run.json held the body: a built-in body's name,
        // with the control and senses always written out.
        if (body != "sound" && body != "lab")
            throw std::invalid_argument("unknown body '" + body + "'");
        e.body = BodyChoice{body, builtInBody(body), true};
        e.control = pick<ControlMode>(
            j, "control", {{"torque", ControlMode::Torque}, {"target", ControlMode::Target}});
        // Runs from before the body had a choice of senses all read posture.
        e.sense = j.contains("sense") ? pick<std::string>(j, "sense",
                                                          {{"posture", std::string("posture")},
                                                           {"balance", std::string("balance")}})
                                      : std::string("posture");
    }
    e.net = pick<NetKind>(j, "net", {{"lab", NetKind::Lab}, {"bench", NetKind::Bench}});
    e.fitness =
        pick<FitnessKind>(j, "fitness", {{"walk", FitnessKind::Walk}, {"stand", FitnessKind::Stand}});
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

}  // namespace gaitlab
