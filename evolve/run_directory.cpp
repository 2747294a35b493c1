#include "evolve/run_directory.h"

#include <ode/ode.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "brain/neuralnet.h"
#include "episode/run_file.h"
#include "io/atomic_write.h"
#include "io/file_error.h"
#include "io/checksum.h"
#include "io/record.h"

namespace gaitlab {

const char* const kGenerationsHeader =
    "generation,evaluations,wall_seconds,best,mean,median,worst,step_size,best_ever,fell,flew,"
    "invalid,skated,best_min,population,restarts";

namespace {

using nlohmann::json;

constexpr const char* kCheckpointFile = "checkpoint";

void makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        throw fileError("cannot create", path, errno);
    }
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw FileError("cannot create " + path + ": not a directory");
    }
}

bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fileError("cannot read", path, errno);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWhole(const std::string& path, const std::string& bytes) {
    writeFileAtomically(
        path, [&bytes](std::FILE* out) { std::fwrite(bytes.data(), 1, bytes.size(), out); });
}

json settingsObject(const RunSettings& s) {
    json settings{{kAlgorithmNames.what, kAlgorithmNames.name(s.algorithm)},
                  {"starts", s.starts},
                  {"popsize", s.populationSize},
                  {"sigma", s.initialSigma},
                  {"init", s.initFile},
                  {"init_weights", s.initialMean},
                  {"seed", s.seed}};
    writeEpisodeFields(settings, s.episode);
    return settings;
}

}  // namespace

std::string RunDirectory::settingsJson(const RunSettings& settings) {
    return settingsObject(settings).dump();
}

RunSettings parseRunSettings(const std::string& text) {
    RunSettings s;
    const RecordedEpisode recorded = parseRecordedEpisode(text);
    s.episode = recorded.episode;
    s.seed = recorded.seed;
    try {
        const json all = json::parse(text);
        const json& j = all.at("settings");
        s.algorithm = kAlgorithmNames.parse(j.at(kAlgorithmNames.what).get<std::string>());
        s.starts = j.at("starts").get<int>();
        s.populationSize = j.at("popsize").get<int>();
        s.initialSigma = j.at("sigma").get<double>();
        s.initFile = j.at("init").get<std::string>();
        s.initialMean = j.at("init_weights").get<std::vector<double>>();
        return s;
    } catch (const json::exception& error) {
        throw std::invalid_argument(std::string("not a run's settings: ") + error.what());
    }
}

RunDirectory RunDirectory::create(const std::string& path, const RunSettings& settings) {
    makeDirectory(path);
    RunDirectory dir(path);
    for (const char* name : {"run.json", kCheckpointFile, "generations.csv", "champion.net"}) {
        if (exists(dir.file(name))) {
            throw std::invalid_argument(path + " already holds a run (" + name +
                                        "); continue it with: gaitevolve resume " + path);
        }
    }
    makeDirectory(dir.file("best"));
    dir.runSettings = settings;
    dir.recordedOde = dGetConfiguration();
    dir.recordedVersion = kToolVersion;
    dir.writeRunJson();
    return dir;
}

void RunDirectory::writeRunJson() const {
    const json run{
        {"tool", recordedVersion}, {"ode", recordedOde}, {"settings", settingsObject(runSettings)}};
    writeWhole(file("run.json"), run.dump(2) + "\n");
}

void RunDirectory::replaceBody(const BodyChoice& body) {
    RunSettings changed = runSettings;
    changed.episode.body = body;
    const NetworkShape was = evolvedNetwork(runSettings).shape;
    const NetworkShape now = evolvedNetwork(changed).shape;
    if (now != was) {
        throw std::invalid_argument("the networks of " + root + " read " +
                                    std::to_string(was.inputCount) + " inputs and drive " +
                                    std::to_string(was.outputCount) + " outputs; body '" +
                                    body.name + "' has " + std::to_string(now.inputCount) +
                                    " and " + std::to_string(now.outputCount));
    }
    Checkpoint checkpoint = readCheckpoint();
    checkpoint.settingsDigest = fnv1a64(settingsJson(changed));
    runSettings = changed;
    writeRunJson();
    writeCheckpoint(checkpoint);
}

RunDirectory RunDirectory::open(const std::string& path) {
    RunDirectory dir(path);
    const std::string text = readWhole(dir.file("run.json"));
    try {
        dir.runSettings = parseRunSettings(text);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(dir.file("run.json") + ": " + error.what());
    }
    const json all = json::parse(text);
    dir.recordedOde = all.value("ode", "");
    dir.recordedVersion = all.value("tool", "");
    return dir;
}

void RunDirectory::writeCheckpoint(const Checkpoint& checkpoint) const {
    writeWhole(file(kCheckpointFile), checkpointRecord(checkpoint));
}

Checkpoint RunDirectory::readCheckpoint() const {
    const std::string path = file(kCheckpointFile);
    try {
        return parseCheckpoint(readWhole(path), path);
    } catch (const EarlierFormatError& error) {
        // run.json says which version that was, unless it was edited to this one.
        if (recordedVersion.empty() || recordedVersion == kToolVersion) throw;
        throw RecordError(path + ": written by " + recordedVersion + " (text format " +
                          error.format() + "); resume it with that version");
    }
}

void RunDirectory::openGenerations(long long nextGeneration) {
    const std::string path = file("generations.csv");
    std::string kept = std::string(kGenerationsHeader) + "\n";
    if (exists(path)) {
        std::istringstream lines(readWhole(path));
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            if (!line.empty() && std::atoll(line.c_str()) < nextGeneration) kept += line + "\n";
        }
    }
    writeWhole(path, kept);
    generations.reset(std::fopen(path.c_str(), "a"));
    if (!generations) throw fileError("cannot write", path, errno);
}

void RunDirectory::appendGeneration(const GenerationRecord& r) {
    const int written = std::fprintf(
        generations.get(), "%lld,%lld,%.3f,%.6f,%.6f,%.6f,%.6f,%.6g,%.6f,%d,%d,%d,%d,%.6f,%d,%d\n",
        r.generation, r.evaluations, r.wallSeconds, r.best, r.mean, r.median, r.worst, r.stepSize,
        r.bestEver, r.fell, r.flew, r.invalid, r.skated, r.bestMinimum, r.populationSize,
        r.restarts);
    if (written < 0 || std::fflush(generations.get()) != 0 ||
        ::fsync(fileno(generations.get())) != 0) {
        throw fileError("cannot write", file("generations.csv"), errno);
    }
}

void RunDirectory::recordGeneration(const Evolution::Generation& generation,
                                    const Checkpoint& after) {
    const GenerationRecord& record = generation.record;
    // Networks first, then the line and the checkpoint: a run stopped in
    // between redoes this generation and writes the same files again.
    writeNetwork(bestFileName(record.generation), generation.bestWeights, record.best);
    if (generation.newBestEver) writeNetwork("champion.net", generation.bestWeights, record.best);
    appendGeneration(record);
    writeCheckpoint(after);
}

void RunDirectory::writeNetwork(const std::string& relative, const std::vector<float>& weights,
                                double fitness) const {
    RandomSource unused;
    NeuralNet network(evolvedNetwork(runSettings), weights, unused);
    network.setFitness(static_cast<float>(fitness));
    writeFileAtomically(file(relative), [&network](std::FILE* out) { network.save(out); });
}

std::string RunDirectory::bestFileName(long long generation) {
    char name[32];
    std::snprintf(name, sizeof name, "best/g%04lld.net", generation);
    return name;
}

}  // namespace gaitlab
