#include "evolve/episode_job.h"

#include <optional>

#include "brain/network_shape.h"
#include "humanoid/body_library.h"
#include "io/record.h"

namespace gaitlab {

namespace {

// Formats before these were texts of hexadecimal floats ("episode-job-2");
// job 9 and result 5 dropped the training hold's fields, result 6 added the
// engine's messages, job 10 the fall price and the commands, result 7 how
// the commands were followed.
constexpr RecordKind kJobRecord{"episode-job", 10};
constexpr RecordKind kResultRecord{"episode-result", 7};

// Far beyond any body file or sense set's name; longer is damage.
constexpr std::uint64_t kMaxBodyText = std::uint64_t{1} << 24;
constexpr std::uint64_t kMaxSenseName = 256;
// The engine's messages are formatted into 512 bytes.
constexpr std::uint64_t kMaxEngineMessage = 1024;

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

// More pushes than an episode of any length could feel is damage.
constexpr std::uint64_t kMaxPushes = 1 << 16;

template <class Archive>
void fields(Archive& a, Push& p) {
    a.field("at", p.at, Finite{});
    a.field("sideways", p.sideways, Finite{});
    a.field("forward", p.forward, Finite{});
    a.field("duration", p.duration, Finite{});
}

template <class Archive>
void fields(Archive& a, Perturbation& p) {
    a.sequence("pushes", p.pushes, atMost(kMaxPushes), [&](auto& push) { a.field("push", push); });
    a.field("slope", p.slopeDegrees, Finite{});
    a.field("friction", p.friction, Finite{});
    a.field("mass", p.mass, Finite{});
    a.field("output-noise", p.outputNoise, Finite{});
}

template <class Archive>
void fields(Archive& a, CommandRanges& r) {
    a.field("speed-most", r.speedMost, Finite{});
    a.field("speed-least", r.speedLeast, Finite{});
    a.field("turn-most", r.turnMost, Finite{});
    a.field("stand-share", r.standShare, Finite{});
    a.field("hold-least", r.holdLeast, Finite{});
    a.field("hold-most", r.holdMost, Finite{});
}

template <class Archive>
void fields(Archive& a, CommandChange& c) {
    a.field("step", c.step, atLeast(0));
    a.field("speed", c.speed, Finite{});
    a.field("turn-rate", c.turnRate, Finite{});
}

// More command changes than an hour of steps is damage.
constexpr std::uint64_t kMaxCommandChanges = 3600 * 60;

template <class Archive>
void fields(Archive& a, EpisodeSettings& s) {
    // The body travels whole, as run.json records it: a worker reads no file.
    std::string body = Archive::kReading ? std::string() : s.body.definition->canonical;
    a.sequence("body", body, atMost(kMaxBodyText));
    if constexpr (Archive::kReading) s.body = bodyOfJob(body);
    bool controlled = s.control.has_value();
    ControlMode control = s.control.value_or(ControlMode::Torque);
    a.field("controlled", controlled);
    a.choice("control", control, ControlMode::Target);
    a.sequence("sense", s.sense, atMost(kMaxSenseName));
    a.choice("net", s.net, NetKind::Bench);
    a.sequence("hidden", s.hidden, atMost(kMaxHiddenLayers));
    a.choice("fitness", s.fitness, FitnessKind::Track);
    a.field("travel-weight", s.travelWeight, Finite{});
    a.field("fall-price", s.fallPrice, Finite{});
    a.field("seconds", s.seconds, Finite{});
    a.field("rigid", s.rigid);
    a.field("perturbation", s.perturbation);
    a.field("commands", s.commands);
    a.sequence("schedule", s.schedule, atMost(kMaxCommandChanges),
               [&](auto& change) { a.field("change", change); });
    if constexpr (Archive::kReading) {
        for (const int size : s.hidden) {
            if (size < 1 || size > kMaxLayerSize)
                a.fail("hidden", "a layer of an implausible size");
        }
        s.control = controlled ? std::optional(control) : std::nullopt;
        // A sense set or a control the body lacks is damage too.
        try {
            (void)episodeBody(s);
        } catch (const std::invalid_argument& error) {
            a.fail("body", error.what());
        }
    }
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
    a.choice("fall", r.fall, FallDirection::Right);
    a.field("engine-messages", r.engineMessages, atLeast(0));
    a.sequence("first-engine-message", r.firstEngineMessage, atMost(kMaxEngineMessage));
    a.field("speed-error", r.speedError, Finite{});
    a.field("heading-error", r.headingError, Finite{});
    a.field("path", r.path, Finite{});
    a.field("turned", r.turned, Finite{});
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
