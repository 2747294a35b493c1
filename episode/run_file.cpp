#include "episode/run_file.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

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
    settings["body"] = bodyName(e.body);
    settings["control"] = controlName(e.control);
    settings["net"] = netName(e.net);
    settings["sense"] = sensingName(e.sensing);
    settings["fitness"] = e.fitness == FitnessKind::Walk ? "walk" : "stand";
    settings["seconds"] = e.seconds;
}

EpisodeSettings readEpisodeFields(const json& j) {
    EpisodeSettings e;
    e.body = pick<Body>(j, "body", {{"sound", Body::Sound}, {"lab", Body::Lab}});
    e.control = pick<ControlMode>(j, "control",
                                  {{"torque", ControlMode::Torque}, {"target", ControlMode::Target}});
    e.net = pick<NetKind>(j, "net", {{"lab", NetKind::Lab}, {"bench", NetKind::Bench}});
    // Runs from before the body had a choice of senses all read posture.
    e.sensing = j.contains("sense")
                    ? pick<Sensing>(j, "sense",
                                    {{"posture", Sensing::Posture}, {"balance", Sensing::Balance}})
                    : Sensing::Posture;
    e.fitness =
        pick<FitnessKind>(j, "fitness", {{"walk", FitnessKind::Walk}, {"stand", FitnessKind::Stand}});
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

}  // namespace gaitlab
