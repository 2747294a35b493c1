#include "evolve/episode_job.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "io/hex_text.h"

namespace gaitlab {

namespace {

constexpr const char* kJobTag = "episode-job-2";
constexpr const char* kResultTag = "episode-result-1";
// Far beyond any network the tool builds; a larger count is damage.
constexpr std::size_t kMaxJobWeights = std::size_t{1} << 20;

double readHex(std::istream& in) {
    std::string token;
    if (!(in >> token)) throw std::invalid_argument("episode text ends early");
    return parseHexText(token, "episode text");
}

template <typename T>
T readValue(std::istream& in) {
    T value{};
    if (!(in >> value)) throw std::invalid_argument("episode text ends early or is damaged");
    return value;
}

void expectTag(std::istream& in, const char* tag) {
    if (readValue<std::string>(in) != tag) {
        throw std::invalid_argument(std::string("not a ") + tag + " text");
    }
}

}  // namespace

std::string encodeJob(const EpisodeJob& job) {
    std::ostringstream out;
    const EpisodeSettings& s = job.settings;
    out << kJobTag << ' ' << static_cast<int>(s.body) << ' ' << static_cast<int>(s.control) << ' '
        << static_cast<int>(s.net) << ' ' << static_cast<int>(s.sensing) << ' '
        << static_cast<int>(s.fitness) << ' ' << hexText(s.seconds) << ' ' << s.rigid << '\n'
        << job.key.runSeed << ' ' << job.key.generation << ' ' << job.key.start << '\n'
        << job.weights.size();
    for (float weight : job.weights) out << ' ' << hexText(weight);
    out << '\n';
    return out.str();
}

EpisodeJob decodeJob(const std::string& text) {
    std::istringstream in(text);
    expectTag(in, kJobTag);
    EpisodeJob job;
    EpisodeSettings& s = job.settings;
    const int body = readValue<int>(in), control = readValue<int>(in), net = readValue<int>(in),
              sensing = readValue<int>(in), fitness = readValue<int>(in);
    for (const int choice : {body, control, net, sensing, fitness}) {
        if (choice < 0 || choice > 1) {
            throw std::invalid_argument(
                "episode job names an unknown body, control, net, sensing or fitness");
        }
    }
    s.body = static_cast<Body>(body);
    s.control = static_cast<ControlMode>(control);
    s.net = static_cast<NetKind>(net);
    s.sensing = static_cast<Sensing>(sensing);
    s.fitness = static_cast<FitnessKind>(fitness);
    s.seconds = readHex(in);
    s.rigid = readValue<bool>(in);
    job.key.runSeed = readValue<std::uint64_t>(in);
    job.key.generation = readValue<std::int64_t>(in);
    job.key.start = readValue<std::int64_t>(in);
    const std::size_t count = readValue<std::size_t>(in);
    if (count > kMaxJobWeights) throw std::invalid_argument("episode job has too many weights");
    job.weights.resize(count);
    for (float& weight : job.weights) weight = static_cast<float>(readHex(in));
    return job;
}

std::string encodeResult(const EpisodeResult& r) {
    std::ostringstream out;
    out << kResultTag << ' ' << hexText(r.fitness) << ' ' << static_cast<int>(r.outcome) << ' '
        << hexText(r.seconds) << ' ' << hexText(r.displacement) << ' ' << hexText(r.torqueCost)
        << ' ' << r.footLifts << '\n';
    return out.str();
}

EpisodeResult decodeResult(const std::string& text) {
    std::istringstream in(text);
    expectTag(in, kResultTag);
    EpisodeResult r;
    r.fitness = readHex(in);
    const int outcome = readValue<int>(in);
    if (outcome < 0 || outcome > static_cast<int>(Outcome::Invalid)) {
        throw std::invalid_argument("episode result names an unknown outcome");
    }
    r.outcome = static_cast<Outcome>(outcome);
    r.seconds = readHex(in);
    r.displacement = readHex(in);
    r.torqueCost = readHex(in);
    r.footLifts = readValue<int>(in);
    return r;
}

std::string runEpisodeJob(const std::string& text) {
    const EpisodeJob job = decodeJob(text);
    return encodeResult(runEpisode(job.settings, job.weights, job.key));
}

}  // namespace gaitlab
