#include "evolve/episode_job.h"

#include "brain/network_shape.h"
#include "io/record.h"

namespace gaitlab {

namespace {

// Formats before these were texts of hexadecimal floats ("episode-job-2").
constexpr RecordKind kJobRecord{"episode-job", 3};
constexpr RecordKind kResultRecord{"episode-result", 2};

}  // namespace

template <class Archive>
void fields(Archive& a, EpisodeSettings& s) {
    a.choice("body", s.body, Body::Lab);
    a.choice("control", s.control, ControlMode::Target);
    a.choice("net", s.net, NetKind::Bench);
    a.choice("sensing", s.sensing, Sensing::Balance);
    a.choice("fitness", s.fitness, FitnessKind::Stand);
    a.field("seconds", s.seconds, Finite{});
    a.field("rigid", s.rigid);
}

template <class Archive>
void fields(Archive& a, StartKey& key) {
    a.field("run-seed", key.runSeed);
    a.field("generation", key.generation);
    a.field("start", key.start);
}

template <class Archive>
void fields(Archive& a, EpisodeJob& job) {
    a.field("settings", job.settings);
    a.field("start-key", job.key);
    // Any float: scoring a weight no network should have is the episode's
    // business, not the job's.
    a.sequence("weights", job.weights, atMost(kMaxWeights));
}

template <class Archive>
void fields(Archive& a, EpisodeResult& r) {
    a.field("fitness", r.fitness);
    a.choice("outcome", r.outcome, Outcome::Invalid);
    a.field("seconds", r.seconds);
    a.field("displacement", r.displacement);
    a.field("torque-cost", r.torqueCost);
    a.field("foot-lifts", r.footLifts, atLeast(0));
}

std::string encodeJob(const EpisodeJob& job) { return framedRecord(kJobRecord, job); }

EpisodeJob decodeJob(const std::string& bytes) {
    EpisodeJob job;
    readFramedRecord(bytes, kJobRecord, "episode job", job);
    return job;
}

std::string encodeResult(const EpisodeResult& result) {
    return framedRecord(kResultRecord, result);
}

EpisodeResult decodeResult(const std::string& bytes) {
    EpisodeResult result;
    readFramedRecord(bytes, kResultRecord, "episode result", result);
    return result;
}

std::string runEpisodeJob(const std::string& bytes) {
    const EpisodeJob job = decodeJob(bytes);
    return encodeResult(runEpisode(job.settings, job.weights, job.key));
}

}  // namespace gaitlab
