#include "evolve/episode_job.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "brain/network_shape.h"
#include "humanoid/body_library.h"
#include "io/hex_text.h"

namespace gaitlab {

namespace {

constexpr const char* kJobTag = "episode-job-3";
constexpr const char* kResultTag = "episode-result-1";
// Far beyond any network the tool builds; a larger count is damage.
constexpr std::size_t kMaxJobWeights = std::size_t{1} << 20;
constexpr std::size_t kMaxJobText = std::size_t{1} << 24;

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

// A length, a colon and that many bytes: text that may hold anything.
void writeText(std::ostream& out, const std::string& text) {
    out << text.size() << ':' << text << '\n';
}

std::string readText(std::istream& in) {
    const std::size_t length = readValue<std::size_t>(in);
    if (length > kMaxJobText || in.get() != ':') {
        throw std::invalid_argument("episode text ends early or is damaged");
    }
    std::string text(length, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(length))) {
        throw std::invalid_argument("episode text ends early");
    }
    return text;
}

// Every job of a run carries the same body: a worker reads it once.
BodyChoice bodyOfJob(const std::string& text) {
    thread_local std::string lastText;
    thread_local std::shared_ptr<const BodyDefinition> lastBody;
    if (!lastBody || text != lastText) {
        lastBody = bodyFromText(text, "episode job's body");
        lastText = text;
    }
    return BodyChoice{lastBody->name, lastBody, false};
}

}  // namespace

std::string encodeJob(const EpisodeJob& job) {
    std::ostringstream out;
    const EpisodeSettings& s = job.settings;
    out << kJobTag << ' ' << (s.control ? static_cast<int>(*s.control) : -1) << ' '
        << static_cast<int>(s.net) << ' ' << static_cast<int>(s.fitness) << ' '
        << hexText(s.seconds) << ' ' << s.rigid << '\n'
        << job.key.runSeed << ' ' << job.key.generation << ' ' << job.key.start << '\n'
        << s.hidden.size();
    for (int size : s.hidden) out << ' ' << size;
    out << '\n' << job.weights.size();
    for (float weight : job.weights) out << ' ' << hexText(weight);
    out << '\n';
    writeText(out, s.sense);
    writeText(out, s.body.definition->canonical);
    return out.str();
}

EpisodeJob decodeJob(const std::string& text) {
    std::istringstream in(text);
    expectTag(in, kJobTag);
    EpisodeJob job;
    EpisodeSettings& s = job.settings;
    const int control = readValue<int>(in), net = readValue<int>(in), fitness = readValue<int>(in);
    if (control < -1 || control > 1 || net < 0 || net > 1 || fitness < 0 || fitness > 1) {
        throw std::invalid_argument("episode job names an unknown control, net or fitness");
    }
    if (control >= 0) s.control = static_cast<ControlMode>(control);
    s.net = static_cast<NetKind>(net);
    s.fitness = static_cast<FitnessKind>(fitness);
    s.seconds = readHex(in);
    s.rigid = readValue<bool>(in);
    job.key.runSeed = readValue<std::uint64_t>(in);
    job.key.generation = readValue<std::int64_t>(in);
    job.key.start = readValue<std::int64_t>(in);
    const std::size_t layers = readValue<std::size_t>(in);
    if (layers > static_cast<std::size_t>(kMaxHiddenLayers)) {
        throw std::invalid_argument("episode job has too many hidden layers");
    }
    s.hidden.resize(layers);
    for (int& size : s.hidden) {
        size = readValue<int>(in);
        if (size < 1 || size > kMaxLayerSize) {
            throw std::invalid_argument("episode job has a hidden layer of an implausible size");
        }
    }
    const std::size_t count = readValue<std::size_t>(in);
    if (count > kMaxJobWeights) throw std::invalid_argument("episode job has too many weights");
    job.weights.resize(count);
    for (float& weight : job.weights) weight = static_cast<float>(readHex(in));
    s.sense = readText(in);
    s.body = bodyOfJob(readText(in));
    (void)episodeBody(s);  // a sense set or a control the body lacks is damage too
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
