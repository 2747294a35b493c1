#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "episode/run_file.h"
#include "evolve/run_directory.h"
#include "humanoid/body_library.h"
#include "targets.h"

namespace gaitlab::fuzz {

int runJson(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxRunJsonBytes) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // What resume reads: every setting.
        const RunSettings settings = parseRunSettings(text);
        (void)RunDirectory::settingsJson(settings);
    } catch (const std::invalid_argument&) {
        // Refused in one line: RunFileError, or a body definition that is not a body.
    }
    try {
        // What eval and gaitlab --watch read: the episode and the seed.
        (void)parseRecordedEpisode(text);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}

std::vector<std::string> runJsonSeeds() {
    std::vector<RunSettings> runs(5);
    runs[0].episode.body = chooseBody("sound");
    runs[1].algorithm = Algorithm::Genetic;
    runs[1].populationSize = 12;
    runs[1].seed = 18446744073709551615ull;
    runs[2].episode.body = chooseBody("lab");
    runs[2].episode.control = ControlMode::Torque;
    runs[2].episode.net = NetKind::Bench;
    runs[2].episode.fitness = FitnessKind::Stand;
    runs[3].episode.hidden = {4, 3};
    runs[3].initialSigma = 1e-6;
    runs[4].episode.body = chooseBody("sound");
    runs[4].initFile = "nets/start.net";
    runs[4].initialMean.assign(evolvedNetwork(runs[4]).shape.weightCount(), 0.25);
    // The oldest form: a built-in body by name, control and senses written out.
    RunSettings byName;
    byName.episode.body = chooseBody("sound");
    byName.episode.body.recordedByName = true;
    byName.episode.control = ControlMode::Target;
    byName.episode.sense = "balance";
    runs.push_back(byName);
    std::vector<std::string> seeds;
    for (const RunSettings& run : runs) {
        const nlohmann::json all{
            {"tool", kToolVersion},
            {"ode", "ODE_double_precision"},
            {"settings", nlohmann::json::parse(RunDirectory::settingsJson(run))}};
        seeds.push_back(all.dump(2) + "\n");
    }
    return seeds;
}

}  // namespace gaitlab::fuzz
