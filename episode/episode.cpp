#include "episode/episode.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "episode/episode_start.h"
#include "episode/start_hash.h"
#include "humanoid/level_frame.h"
#include "humanoid/senses.h"
#include "physics/engine_errors.h"
#include "physics/sim_world.h"

namespace gaitlab {

namespace {

// The upright band: the torso's centre between these fractions of its
// standing height over the ground, and tilted less than 45 degrees.
constexpr double kLowestUpright = 0.7;
constexpr double kHighestUpright = 1.4;
const double kCosMaxTilt = std::cos(M_PI / 4);

// Walk fitness: a small bonus per second upright, a penalty for ending early
// (falling, flying or skating) and a small cost on squared effort. CMA-ES
// ranks candidates, so the penalty changes nothing while every candidate
// falls; once some stay up it weighs staying up against speed. At 20, a
// walker that stays up beats one twice as fast that falls at 16 s; smaller
// penalties bred sprinters that fall (see docs/journal/2026-12-17-fall-penalty.md).
struct TravelScore {
    double perUnit;  // travelled along +z
    double perUprightSecond;
    double endedEarly;  // once, for falling, flying or skating
    double perEffort;   // per unit of squared effort
};
constexpr TravelScore kWalkScore{
    .perUnit = 1, .perUprightSecond = 0.1, .endedEarly = 20, .perEffort = 0.005};
// Progress: a walker held against falling sideways learns to step within
// minutes when time upright pays as much as travel and a fall costs only
// the time it loses; under the walk score the few falls forward of its
// first steps cost so much that it mostly stands
// (docs/journal/2026-12-18-teaching-the-walker-to-step.md).
constexpr TravelScore kProgressScore{
    .perUnit = kProgressTravelWeight, .perUprightSecond = 1, .endedEarly = 0, .perEffort = 0.005};
// Displacement counts from this time on, and not for this long before an
// early end: a dive or a launch earns nothing.
constexpr double kCreditDelay = 1.0;
constexpr double kNoCreditBeforeEnd = 1.0;

// A foot has lifted once its lowest corner is higher than this over the
// ground, and touches it while closer than kFootTouching.
constexpr double kLifted = 0.15;
// A foot that stays on the ground for a second and travels more than this in
// it is skating. A stepping foot rests on the ground under a second; a silent
// network's feet creep up to 0.1 units in a second as it settles; a laxer
// limit let shuffles through (see docs/journal/2026-12-17-skating-limit.md).
constexpr double kSkateLimitPerSecond = 0.2;

constexpr int kStepsPerSecond = 60;

// The track fitness, after MuJoCo Playground's joystick tasks: per second
// upright, exp(-error^2 / width) for the horizontal velocity against the one
// asked for (speed along the heading asked for) and half as much for the
// turn rate. Playground's width for speed is 0.25 (m/s)^2; a unit is a
// quarter metre, so here it is 4 (units/s)^2.
constexpr double kTrackSpeedWidth = 4;
constexpr double kTrackTurnWidth = 0.25;
constexpr double kTrackTurnShare = 0.5;
constexpr double kTrackPerEffort = 0.005;
// A command's first second counts no tracking error: no figure changes its
// gait in a step.
constexpr int kSettleSteps = kStepsPerSecond;

// The lowest corner and the centre of the sole of a box segment.
struct Sole {
    double lowest;
    double x, z;
};
Sole soleOf(const BoxBody& box) {
    const dReal* p = dGeomGetPosition(box.getGeom());
    const dReal* r = dGeomGetRotation(box.getGeom());
    const double halfHeight = box.getLengthY() / 2.0;
    // The centre of the face at local -y.
    return Sole{lowestCorner(box), p[0] - r[1] * halfHeight, p[2] - r[9] * halfHeight};
}

// A sole tilted further than this is rolling over an edge or from heel to
// toe, not standing: its centre moves without sliding.
const double kCosFlatSole = std::cos(10.0 * M_PI / 180.0);

class Foot {
  public:
    Foot(const BoxBody& foot, SkatingMeasure measure) : foot(foot), measure(measure) {
        const Sole sole = soleOf(foot);
        trail.fill({sole.x, sole.z});
    }

    // How far the sole has moved over the last second if it stood on the
    // ground all that second, else 0. Net travel, not path length: an
    // engine's jitter of a resting foot goes nowhere.
    double update(int& lifts) {
        const Sole sole = soleOf(foot);
        const bool touching = sole.lowest < kGroundHeight + kFootTouching;
        if (sole.lowest > kGroundHeight + kLifted) {
            if (grounded) ++lifts;
            grounded = false;
        } else if (touching) {
            grounded = true;
        }
        const bool standing = touching && (measure == SkatingMeasure::SoleCentre ||
                                           dGeomGetRotation(foot.getGeom())[5] > kCosFlatSole);
        standingSteps = standing ? standingSteps + 1 : 0;
        const auto [fromX, fromZ] = trail[next];
        trail[next] = {sole.x, sole.z};
        next = (next + 1) % kStepsPerSecond;
        return standingSteps > kStepsPerSecond ? std::hypot(sole.x - fromX, sole.z - fromZ) : 0;
    }

  private:
    const BoxBody& foot;
    SkatingMeasure measure;
    // The sole's centre over the last second, oldest at `next`.
    std::array<std::pair<double, double>, kStepsPerSecond> trail{};
    int next = 0;
    int standingSteps = 0;
    bool grounded = true;  // starts standing
};

// The body's world under a perturbation: other friction, and gravity
// turned so that the flat ground is a slope along z. Left alone when there is
// nothing to change, so an unperturbed world is built exactly as ever.
WorldSettings perturbedWorld(WorldSettings world, const Perturbation& p) {
    if (p.friction != 1) world.contact.friction *= p.friction;
    return world;
}

void tiltGravity(SimWorld& world, double gravity, double slopeDegrees) {
    if (slopeDegrees == 0) return;
    const double angle = slopeDegrees * M_PI / 180.0;
    // Uphill along +z: gravity pulls back towards -z as well as down.
    dWorldSetGravity(world.getWorld(), 0, gravity * std::cos(angle), gravity * std::sin(angle));
}

void scaleMasses(Humanoid& figure, double scale) {
    if (scale == 1) return;
    for (dBodyID body : figure.bodies()) {
        dMass m;
        dBodyGetMass(body, &m);
        dMassAdjust(&m, m.mass * scale);
        dBodySetMass(body, &m);
    }
}

double totalMass(const Humanoid& figure) {
    double mass = 0;
    for (dBodyID body : figure.bodies()) {
        dMass m;
        dBodyGetMass(body, &m);
        mass += m.mass;
    }
    return mass;
}

// Normal noise from a stream of its own, so that noise changes no other draw
// of the start.
class OutputNoise {
  public:
    OutputNoise(const StartKey& key, double deviation)
        : stream(StartKey{key.runSeed ^ 0x6f75747075742d6eull, key.generation, key.start}),
          deviation(deviation) {}

    void operator()(float* outputs, int count) {
        for (int i = 0; i < count; ++i) outputs[i] += static_cast<float>(deviation * normal());
    }

  private:
    // Box-Muller, both halves used.
    double normal() {
        if (spare) {
            spare = false;
            return second;
        }
        const double u = stream.uniform(0, 1);
        const double v = stream.uniform(0, 1);
        const double radius = std::sqrt(-2.0 * std::log(1.0 - u));
        second = radius * std::sin(2 * M_PI * v);
        spare = true;
        return radius * std::cos(2 * M_PI * v);
    }

    StartStream stream;
    double deviation;
    double second = 0;
    bool spare = false;
};

}  // namespace

void checkCommands(const EpisodeSettings& settings) {
    const std::shared_ptr<const BodyDefinition> driven = episodeBody(settings);
    const BodyDefinition& body = *driven;
    const std::string name = settings.body.name + ": ";
    if (body.sensesCommands() && !settings.commanded()) {
        std::size_t i = 0;
        while (body.senses[i].kind != SenseKind::Command) ++i;
        throw std::invalid_argument(name + "senses[" + std::to_string(i) +
                                    "]: reads commands, but the episodes give none "
                                    "(--command-speed, or the recipe's command block)");
    }
    if (!body.sensesCommands() && settings.commanded()) {
        throw std::invalid_argument(name +
                                    "senses: none reads commands, but the episodes give them "
                                    "(--command-speed, or the recipe's command block)");
    }
    if (settings.fitness == FitnessKind::Track && !settings.commanded()) {
        throw std::invalid_argument(name +
                                    "the track fitness needs commands to follow "
                                    "(--command-speed, or the recipe's command block)");
    }
}

std::shared_ptr<const BodyDefinition> episodeBody(const EpisodeSettings& settings) {
    return drivenBody(settings.body, settings.control, settings.sense);
}

NetDefinition episodeNetwork(const EpisodeSettings& settings) {
    return evolvedNetworkFor(*episodeBody(settings), settings.net, settings.hidden);
}

std::vector<float> roundedToFile(const std::vector<double>& weights) {
    std::vector<float> rounded(weights.size());
    char text[64];
    for (std::size_t i = 0; i < weights.size(); ++i) {
        std::snprintf(text, sizeof text, "%f", static_cast<float>(weights[i]));
        rounded[i] = std::strtof(text, nullptr);
    }
    return rounded;
}

// Everything an episode builds, in the order it builds it: the network
// before the figure that borrows it, the world before the figure, which goes
// first on the way down.
struct Episode::State {
    State(const EpisodeSettings& settings, const std::vector<float>& weights, const StartKey& key,
          int fullSteps)
        : body(episodeBody(settings)),
          network(evolvedNetworkFor(*body, settings.net, settings.hidden), weights, unused),
          world(perturbedWorld(episodeWorld(*body), settings.perturbation)),
          torsoZ(fullSteps + 1) {
        const Perturbation& perturbation = settings.perturbation;
        tiltGravity(world, static_cast<double>(episodeWorld(*body).gravity),
                    perturbation.slopeDegrees);
        dCreatePlane(world.getSpace(), 0, 1, 0, kGroundHeight);  // the space owns it
        EpisodeStart start(*body, key);
        standing = body->torsoAboveGround();
        figure = std::make_unique<Humanoid>(world, body, start.placement(),
                                            settings.rigid ? nullptr : &network);
        if (settings.rigid) figure->lockJoints();
        scaleMasses(*figure, perturbation.mass);
        mass = totalMass(*figure);
        if (perturbation.outputNoise != 0) {
            figure->setOutputFilter(OutputNoise(key, perturbation.outputNoise));
        }
        start.shake(*figure);
        torsoZ[0] = dGeomGetPosition(figure->getTorso().getGeom())[2];
        feet.reserve(body->feet.size());
        for (int foot : body->feet) feet.emplace_back(figure->box(foot), body->skating);
    }

    const std::shared_ptr<const BodyDefinition> body;
    RandomSource unused;  // these networks build no offspring
    NeuralNet network;
    SimWorld world;
    double standing = 0;
    double mass = 0;  // the whole figure's
    std::unique_ptr<Humanoid> figure;
    std::vector<double> torsoZ;  // the torso's z after each step, from the start
    std::vector<Foot> feet;      // in the body's order
};

Episode::Episode(const EpisodeSettings& settings, const std::vector<float>& weights,
                 const StartKey& key)
    : settings(settings),
      fullSteps(static_cast<int>(std::lround(settings.seconds * kStepsPerSecond))),
      pushes(settings.perturbation.pushes),
      schedule(!settings.schedule.empty()
                   ? settings.schedule
                   : drawCommands(settings.commands, key, settings.seconds)) {
    state = std::make_unique<State>(settings, weights, key, fullSteps);
    // What the figure is first asked shows before its first step.
    if (!schedule.empty()) {
        asked.speed = schedule.front().speed;
        asked.turnRate = schedule.front().turnRate;
        state->figure->setCommand(asked);
    }
}

void Episode::command(double speed, double turnRate) {
    if (done()) return;
    // What the schedule said from now on is the scored episode's, not this one's.
    schedule.erase(schedule.begin() + static_cast<long>(nextChange), schedule.end());
    schedule.push_back(CommandChange{.step = steps, .speed = speed, .turnRate = turnRate});
    // Shown at once, even paused; the next step takes it as the change it is.
    asked.speed = speed;
    asked.turnRate = turnRate;
    state->figure->setCommand(asked);
}

double Episode::speedNow() const { return tracking.speed; }
double Episode::turnRateNow() const { return tracking.turnRate; }

void Episode::track() {
    const Humanoid& figure = *state->figure;
    const LevelFrame frame(state->world.getWorld());
    double momentum[3] = {0, 0, 0}, mass = 0;
    for (dBodyID body : figure.bodies()) {
        dMass m;
        dBodyGetMass(body, &m);
        const dReal* v = dBodyGetLinearVel(body);
        for (int k = 0; k < 3; ++k) momentum[k] += m.mass * v[k];
        mass += m.mass;
    }
    const dReal velocity[3] = {static_cast<dReal>(momentum[0] / mass),
                               static_cast<dReal>(momentum[1] / mass),
                               static_cast<dReal>(momentum[2] / mass)};
    const double left = frame.left(velocity), forward = frame.forward(velocity);
    const double turnRate = frame.up(dBodyGetAngularVel(figure.getTorso().getBody()));
    const double heading = levelHeading(frame, figure.getTorso().getGeom());
    Tracking& t = tracking;
    t.speed = std::hypot(left, forward);
    t.turnRate = turnRate;
    const double turnedNow = headingOff(heading - t.lastHeading);
    t.lastHeading = heading;
    if (outcome != Outcome::Upright) return;
    const double wantLeft = asked.speed * std::sin(asked.heading);
    const double wantForward = asked.speed * std::cos(asked.heading);
    const double velocityError =
        (left - wantLeft) * (left - wantLeft) + (forward - wantForward) * (forward - wantForward);
    const double turnError = (turnRate - asked.turnRate) * (turnRate - asked.turnRate);
    t.pay += (std::exp(-velocityError / kTrackSpeedWidth) +
              kTrackTurnShare * std::exp(-turnError / kTrackTurnWidth)) *
             kStepSeconds;
    t.path += t.speed * kStepSeconds;
    t.turned += turnedNow;
    if (steps <= t.settleUntil) return;
    const double off = headingOff(asked.heading - heading);
    t.speedSquares += (t.speed - asked.speed) * (t.speed - asked.speed);
    t.headingSquares += off * off;
    ++t.counted;
}

void Episode::push(double sideways, double forward) {
    pushes.push_back(Push{.at = time(), .sideways = sideways, .forward = forward});
    pushedByHand = true;
}

Episode::~Episode() {
    // Its world and figure hold engine state the engine failed on.
    if (state->world.broken()) keepBroken(std::move(state));
}

bool Episode::done() const { return steps >= fullSteps || outcome != Outcome::Upright; }

double Episode::time() const { return steps * kStepSeconds; }

const SimWorld& Episode::world() const { return state->world; }
const Humanoid& Episode::figure() const { return *state->figure; }
Humanoid& Episode::figure() { return *state->figure; }

void Episode::step(EpisodeObserver* observer) {
    if (done()) return;
    State& s = *state;
    Humanoid& figure = *s.figure;
    // What the engine cannot step makes the episode invalid before the step,
    // or, should the engine give up anywhere in it, there; either way the
    // process goes on to its next episode.
    const bool commanded = !schedule.empty();
    if (commanded) {
        for (; nextChange < schedule.size() && schedule[nextChange].step <= steps; ++nextChange) {
            asked.speed = schedule[nextChange].speed;
            asked.turnRate = schedule[nextChange].turnRate;
            tracking.settleUntil = steps + kSettleSteps;
            // The errors are the last command's: how a figure follows the
            // command it was switched to, not the one before.
            tracking.speedSquares = tracking.headingSquares = 0;
            tracking.counted = 0;
        }
        figure.setCommand(asked);
    }
    try {
        figure.controlStep();
        if (!figure.outputsFinite()) {
            outcome = Outcome::Invalid;
            return;
        }
        for (const Push& p : pushes) {
            const long first = std::lround(p.at * kStepsPerSecond);
            const long count = std::max(1L, std::lround(p.duration * kStepsPerSecond));
            if (steps < first || steps >= first + count) continue;
            // Held for `count` steps, the force gives the whole figure the
            // push's change of velocity.
            const double perSecond = s.mass / (static_cast<double>(count) * kStepSeconds);
            dBodyAddForce(figure.getBody(), p.sideways * perSecond, 0, p.forward * perSecond);
        }
        s.world.stepBy(kStepSeconds);
    } catch (const EngineError&) {
        if (s.world.broken()) ++steps;
        outcome = Outcome::Invalid;
        return;
    }
    ++steps;
    if (observer) observer->afterStep(time(), figure);

    // A step the engine spoke in is not the figure's: its exact solver gave
    // up part way and left the constraint forces it had not reached at zero
    // (docs/robustness.md).
    if (!figure.plausible() || s.world.engineMessageCount() > 0) {
        outcome = Outcome::Invalid;
        return;
    }
    const std::vector<double>& efforts = figure.channelEfforts();
    for (int i = 0; i < static_cast<int>(efforts.size()); ++i) {
        const double share = std::min(std::fabs(efforts[i]) / figure.channelLimit(i), 1.0);
        torqueCost += share * share * kStepSeconds;
    }
    // The torso's own centre and turn, which on a fused body are not the body's.
    const dReal* torso = dGeomGetPosition(figure.getTorso().getGeom());
    const dReal* rotation = dGeomGetRotation(figure.getTorso().getGeom());
    s.torsoZ[steps] = torso[2];
    const double height = torso[1] - kGroundHeight;
    if (height > kHighestUpright * s.standing) {
        outcome = Outcome::Flew;
    } else if (height < kLowestUpright * s.standing || rotation[5] < kCosMaxTilt) {
        outcome = Outcome::Fell;
        // The torso's up axis: its x and z parts say which way it leans most.
        const double left = rotation[1], forward = rotation[9];
        if (std::fabs(left) > std::fabs(forward)) {
            fall = left > 0 ? FallDirection::Left : FallDirection::Right;
        } else {
            fall = forward > 0 ? FallDirection::Forward : FallDirection::Back;
        }
    }
    for (Foot& foot : s.feet) {
        if (foot.update(footLifts) > kSkateLimitPerSecond && outcome == Outcome::Upright) {
            outcome = Outcome::Skated;
        }
    }
    if (commanded) {
        track();
        asked.heading += asked.turnRate * kStepSeconds;
    }
}

EpisodeResult Episode::result() const {
    EpisodeResult result;
    result.outcome = outcome;
    result.seconds = time();
    result.torqueCost = torqueCost;
    result.footLifts = footLifts;
    result.fall = fall;
    const EngineMessages messages = state->world.engineMessages();
    result.engineMessages = messages.count;
    result.firstEngineMessage = messages.first;
    if (outcome == Outcome::Invalid) {
        result.fitness = kInvalidFitness;
        return result;
    }
    const bool endedEarly = outcome != Outcome::Upright;
    // Upright time counts up to the last step that was still upright.
    const double upright = endedEarly ? result.seconds - kStepSeconds : result.seconds;
    if (!schedule.empty()) {
        const Tracking& t = tracking;
        if (t.counted > 0) {
            result.speedError = std::sqrt(t.speedSquares / t.counted);
            result.headingError = std::sqrt(t.headingSquares / t.counted);
        }
        result.path = t.path;
        result.turned = t.turned;
    }
    if (settings.fitness == FitnessKind::Stand) {
        result.fitness = upright;
        return result;
    }
    const int fromStep = static_cast<int>(kCreditDelay * kStepsPerSecond);
    const int toStep =
        endedEarly ? steps - static_cast<int>(kNoCreditBeforeEnd * kStepsPerSecond) : steps;
    result.displacement = toStep > fromStep ? state->torsoZ[toStep] - state->torsoZ[fromStep] : 0.0;
    if (settings.fitness == FitnessKind::Track) {
        result.fitness = tracking.pay - kTrackPerEffort * result.torqueCost;
        return result;
    }
    TravelScore score = kWalkScore;
    if (settings.fitness == FitnessKind::Progress) {
        score = kProgressScore;
        score.perUnit = settings.travelWeight;
        score.endedEarly = settings.fallPrice;
    }
    result.fitness = score.perUnit * result.displacement + score.perUprightSecond * upright -
                     (endedEarly ? score.endedEarly : 0.0) - score.perEffort * result.torqueCost;
    return result;
}

double Episode::fitnessSoFar() const { return result().fitness; }

EpisodeResult runEpisode(const EpisodeSettings& settings, const std::vector<float>& weights,
                         const StartKey& key, EpisodeObserver* observer) {
    std::optional<Episode> episode;
    try {
        episode.emplace(settings, weights, key);
    } catch (const EngineError&) {
        // The engine refused the figure as it was built (a mass or a turn it
        // cannot take): no step was under way, so the world went down as any
        // other, and the episode is invalid like one the engine gives up in.
        EpisodeResult invalid;
        invalid.outcome = Outcome::Invalid;
        invalid.fitness = kInvalidFitness;
        return invalid;
    }
    while (!episode->done()) episode->step(observer);
    return episode->result();
}

}  // namespace gaitlab
