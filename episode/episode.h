#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "episode/bodies.h"
#include "episode/command_schedule.h"
#include "episode/perturbation.h"
#include "episode/start_key.h"
#include "humanoid/humanoid.h"
#include "physics/sim_world.h"

namespace gaitlab {

enum class FitnessKind { Walk, Stand, Progress, Track };
inline constexpr auto kFitnessNames = nameTable<FitnessKind>(
    "fitness", {{FitnessKind::Walk, "walk", "distance along +z while upright"},
                {FitnessKind::Stand, "stand", "seconds upright"},
                {FitnessKind::Progress, "progress",
                 "three times the distance along +z and one per second upright; a fall costs "
                 "only the seconds it loses, so a first step that falls still pays"},
                {FitnessKind::Track, "track",
                 "each second upright, up to 1 for moving as the command asks and 0.5 for "
                 "turning at its rate; needs commands"}});

// What the progress fitness pays for each unit travelled along +z (a second
// upright earns one), and the most a run may set it to.
inline constexpr double kProgressTravelWeight = 3;
inline constexpr double kMostTravelWeight = 100;
// The most the progress fitness may charge for a fall.
inline constexpr double kMostFallPrice = 1000;

// How long an episode may be, in seconds, as options and run.json give it.
inline constexpr double kShortestEpisode = 0.1;
inline constexpr double kLongestEpisode = 3600;

// Everything an episode needs besides its network and its start.
struct EpisodeSettings {
    BodyChoice body = chooseBody("walker");
    // Every channel driven this way; unset, as the body's channels say.
    std::optional<ControlMode> control;
    // Which of the body's sense sets the network reads; empty, the body's own.
    std::string sense;
    NetKind net = NetKind::Lab;
    std::vector<int> hidden;  // hidden layer sizes; empty, the net kind's
    FitnessKind fitness = FitnessKind::Walk;
    double travelWeight = kProgressTravelWeight;  // the progress fitness's alone
    // What the progress fitness charges an episode that ends early: without
    // it a fall costs only the travel it loses, and a gait that runs and falls
    // to one push in three outscores one that keeps its feet.
    double fallPrice = 0;
    double seconds = 20;                          // from kShortestEpisode to kLongestEpisode
    // Every joint locked at its built angle and no network: whether the body
    // can stand at all.
    bool rigid = false;
    Perturbation perturbation;
    // How each start draws its commands; none, no commands.
    CommandRanges commands = {};
    // The commands of every start instead of drawing them: a test's, a
    // file's or the keys'.
    CommandSchedule schedule = {};

    // Whether the figure walks under commands.
    bool commanded() const { return !schedule.empty() || commands.any(); }
};

// A body that reads commands walks only where it is given some, and
// commands mean nothing to one that reads none. Throws
// std::invalid_argument, one line naming the body and the sense or what
// gives the commands.
void checkCommands(const EpisodeSettings& settings);

// Held-out starts: generation -1, which no run scores on.
inline constexpr std::int64_t kHeldOutGeneration = -1;
// Validation starts: generation -2, the same every generation so that
// validated scores compare across generations, and apart from both the
// training starts and the held-out ones the champion is judged on later.
inline constexpr std::int64_t kValidationGeneration = -2;
// The held-out starts a command line may name: 0 to this.
inline constexpr std::int64_t kLastStart = 2147483647;

enum class Outcome {
    Upright,  // upright to the end
    Fell,     // torso too low or tilted past 45 degrees
    Flew,     // torso too high above the ground
    Skated,   // a foot slid along the ground too far while touching it
    Invalid,  // the simulation stopped being plausible or the engine gave up; worst fitness
};
inline constexpr auto kOutcomeNames =
    nameTable<Outcome>("outcome", {{Outcome::Upright, "upright"},
                                   {Outcome::Fell, "fell"},
                                   {Outcome::Flew, "flew"},
                                   {Outcome::Skated, "skated"},
                                   {Outcome::Invalid, "invalid"}});

// Which way a fallen figure went over: where its torso's up axis leaned
// furthest when it left the upright band. Left is +x, the figure's left.
enum class FallDirection { None, Forward, Back, Left, Right };
inline constexpr auto kFallDirectionNames =
    nameTable<FallDirection>("fall", {{FallDirection::None, "none"},
                                      {FallDirection::Forward, "forward"},
                                      {FallDirection::Back, "back"},
                                      {FallDirection::Left, "left"},
                                      {FallDirection::Right, "right"}});

struct EpisodeResult {
    double fitness = 0;
    Outcome outcome = Outcome::Upright;
    double seconds = 0;       // simulated until the episode ended
    double displacement = 0;  // credited torso travel along +z
    double torqueCost = 0;    // integral of the squared efforts, each over its limit
    int footLifts = 0;        // times a foot left the ground
    FallDirection fall = FallDirection::None;  // for a fall
    // The engine's messages in the episode's world (physics/engine_messages.h):
    // the step the first one came in ends the episode, invalid.
    long long engineMessages = 0;
    std::string firstEngineMessage = {};
    // Under commands, over the steps upright from a second after the last
    // command took hold: root mean squares of the horizontal speed's error
    // and of the heading's off the one asked for (radians); and over every step
    // upright, the path the centre of mass travelled and the angle the
    // torso turned through (+ left), whose ratio is the turning radius.
    double speedError = 0;
    double headingError = 0;
    double path = 0;
    double turned = 0;
};

// How many of a set of episodes the engine's messages made invalid, and the
// first thing it said in them: what a program tells once of a run or an
// evaluation, whose tables count each such episode among the invalid.
struct EngineMessageTally {
    long long scored = 0;
    long long gaveUp = 0;  // of those scored
    std::string first;
    void add(const EpisodeResult& result) {
        ++scored;
        if (result.engineMessages == 0) return;
        if (gaveUp++ == 0) first = result.firstEngineMessage;
    }
};

// The body as the episode drives it, and the network that drives it. Throw
// std::invalid_argument for settings the body cannot take.
std::shared_ptr<const BodyDefinition> episodeBody(const EpisodeSettings& settings);
NetDefinition episodeNetwork(const EpisodeSettings& settings);

// Below every fitness an ordinary episode can reach.
inline constexpr double kInvalidFitness = -1000.0;
inline constexpr double kStepSeconds = 1.0 / 60;

// Sees every step of an episode, e.g. to write its trajectory.
class EpisodeObserver {
  public:
    virtual ~EpisodeObserver() = default;
    virtual void afterStep(double time, const Humanoid& figure) = 0;
};

// One episode as an object that advances a fixed step at a time: a fresh
// world with a ground plane, the figure standing on it facing +z at the
// start's spot, driven by a network with these weights. Scoring and watching
// step the same object, so a window shows exactly what was scored. Prints
// nothing; the same arguments give the same steps bit for bit. Throws
// EngineError when the engine refuses the figure as it is built (a mass
// scaled to nothing); once built, whatever the engine fails on ends the
// episode as invalid.
class Episode {
  public:
    Episode(const EpisodeSettings& settings, const std::vector<float>& weights,
            const StartKey& key);
    ~Episode();
    Episode(const Episode&) = delete;
    Episode& operator=(const Episode&) = delete;

    // One control step and one world step of 1/60 s, then the checks that may
    // end the episode. The observer sees the figure right after the world step.
    // Does nothing once done.
    void step(EpisodeObserver* observer = nullptr);
    bool done() const;

    int stepsTaken() const { return steps; }
    int stepsInFull() const { return fullSteps; }
    double time() const;
    // Still inside the upright band (an ended episode says why it ended).
    bool upright() const { return outcome == Outcome::Upright; }
    Outcome currentOutcome() const { return outcome; }
    // The fitness the episode would score if it ended now as it stands; once
    // done, the episode's fitness.
    double fitnessSoFar() const;
    EpisodeResult result() const;

    // Pushes the torso from this step on as a Push of this size would; the
    // episode goes on, marked as perturbed.
    void push(double sideways, double forward);
    // From this step on, the command given, whatever the schedule said
    // after now: a command by hand, as a key gives it. The figure is asked
    // it at once.
    void command(double speed, double turnRate);
    // The schedule played so far and on, by hand or not.
    const CommandSchedule& commands() const { return schedule; }
    // The centre of mass's horizontal speed and the torso's turn rate after
    // the last step: what the figure does beside what it is asked.
    double speedNow() const;
    double turnRateNow() const;

    // Pushed by hand, or run under a perturbation.
    bool perturbed() const { return pushedByHand || settings.perturbation.any(); }

    const SimWorld& world() const;
    const Humanoid& figure() const;
    // For drawing, which refreshes the segments' cached poses; stepping the
    // figure any other way than step() would make the results meaningless.
    Humanoid& figure();

  private:
    struct State;
    std::unique_ptr<State> state;
    EpisodeSettings settings;
    int fullSteps;
    int steps = 0;
    Outcome outcome = Outcome::Upright;
    double torqueCost = 0;
    int footLifts = 0;
    FallDirection fall = FallDirection::None;
    std::vector<Push> pushes;
    bool pushedByHand = false;
    CommandSchedule schedule;
    std::size_t nextChange = 0;
    Command asked;
    // Accumulated under commands (EpisodeResult): the track fitness's pay,
    // the tracking errors' squares over the steps they count, the path and
    // the turn.
    struct Tracking {
        double pay = 0;
        double speedSquares = 0, headingSquares = 0;
        int counted = 0;
        int settleUntil = 0;  // steps before this count no error
        double path = 0, turned = 0;
        double lastHeading = 0;
        double speed = 0, turnRate = 0;
    } tracking;
    void track();
};

// Runs an episode to its end; one whose figure the engine refuses to build
// is invalid after no steps. The same arguments give the same result bit
// for bit.
EpisodeResult runEpisode(const EpisodeSettings& settings, const std::vector<float>& weights,
                         const StartKey& key, EpisodeObserver* observer = nullptr);

// Weights as the network file keeps them ("%f" of a float, read back), so that
// a saved network replays exactly what was scored.
std::vector<float> roundedToFile(const std::vector<double>& weights);

}  // namespace gaitlab
