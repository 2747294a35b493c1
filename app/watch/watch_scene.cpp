/*
 * Plays one to four episodes in lockstep and turns clock time, keys and drawing calls into
 * operations on them. Each lane owns its network, episode, footprints and trail. Both stepping
 * entries end in takeStep, which advances every unfinished lane by one step, then updates its
 * marks on the ground and tells the observer about the first lane. Pushes and steering act on the
 * running episodes between steps, and what they leave in the lane decides what the overlay says of
 * fitness and recovery. A restart replaces the episodes, so a reference got from current() does
 * not outlive it.
 */
#include "app/watch/watch_scene.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/watch/ground.h"
#include "app/watch/lane_renderer.h"

namespace gaitlab {

namespace {
// A cycle that comes later than this many steps drops the rest: after a stall
// the episode goes on from where it was instead of racing to catch up.
constexpr int kMostStepsPerCycle = 6;

// The lanes' colours, as LaneRenderer turns the lab's red figures.
constexpr const char* kLaneColourNames[WatchScene::kMostLanes] = {"red", "blue", "green", "olive"};
// A name longer than this is cut on the display line, which holds about 70
// characters in the window's width.
constexpr std::size_t kLongestName = 24;

// What a figure under commands is asked beside what it does: speeds in
// units/s, turn rates in rad/s, + to the left.
std::string commandOf(const Episode& episode) {
    char doing[80];
    std::snprintf(doing, sizeof doing, "  doing speed %.2f turn %+.2f", episode.speedNow(),
                  episode.turnRateNow());
    return askedText(episode.figure().command()) + doing;
}

// Keeps the end of a long name, not its start: a name of 30 characters loses its first 9 and shows
// "..." and the last 21, 24 in all.
std::string shortName(const std::string& name) {
    if (name.size() <= kLongestName) return name;
    return "..." + name.substr(name.size() - (kLongestName - 3));
}
}  // namespace

// Steer is returned only when steerChangeForKey has a value for the key; WatchScene::key relies on
// that when it dereferences the same lookup.
WatchCommand watchCommandForKey(unsigned char key) {
    switch (key) {
        case 'r':
            return WatchCommand::Restart;
        case 'p':
            return WatchCommand::Pause;
        case 'q':
            return WatchCommand::Quit;
        case 'v':
            return WatchCommand::NextView;
        case '+':
            return WatchCommand::StrongerPush;
        case '-':
            return WatchCommand::WeakerPush;
        default:
            return steerChangeForKey(key) ? WatchCommand::Steer : WatchCommand::None;
    }
}

WatchScene::WatchScene(WatchSettings settings, std::optional<HighResCounter> clock,
                       std::unique_ptr<WatchObserver> observer)
    : settings(std::move(settings)),
      pacer(kStepSeconds, kMostStepsPerCycle),
      observer(std::move(observer)) {
    // From here on the member must be named through this->, because the parameter of the same name
    // has been moved from and would show no reliable count.
    const std::size_t count = this->settings.networks.size();
    if (count == 0 || count > static_cast<std::size_t>(kMostLanes)) {
        throw std::invalid_argument("watch 1 to " + std::to_string(kMostLanes) + " networks, not " +
                                    std::to_string(count));
    }
    lanesPlayed.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Lane& lane = lanesPlayed[i];
        lane.network = this->settings.networks[i];
        lane.episode = std::make_unique<Episode>(lane.network.episode, lane.network.weights,
                                                 this->settings.key);
    }
    // While recording, the timer stays empty even if a clock was given, and an empty timer is what
    // makes stepByClock take exactly one step per cycle.
    if (clock && !this->settings.recording) {
        timer.emplace(std::move(*clock));
        if (!timer->start()) timer.reset();  // no counter: one step per cycle
    }
}

// Centres the lanes on x = 0: four lanes lie at -7.5, -2.5, 2.5 and 7.5, three at -5, 0 and 5, and
// a single one at 0.
float WatchScene::laneOffset(int lane) const {
    return (static_cast<float>(lane) - static_cast<float>(lanes() - 1) / 2.0f) * kLaneSpacing;
}

int WatchScene::quitStatus() const {
    return observer && observer->failed() ? kWriteFailedStatus : 0;
}

// The constructor refuses an empty list, so this cannot be true merely for want of lanes.
bool WatchScene::finished() const {
    return std::all_of(lanesPlayed.begin(), lanesPlayed.end(),
                       [](const Lane& lane) { return lane.episode->done(); });
}

void WatchScene::takeStep() {
    for (std::size_t i = 0; i < lanesPlayed.size(); ++i) {
        Lane& lane = lanesPlayed[i];
        // Lanes may end at different times; an ended one keeps its last pose, footprints and time
        // while the others go on.
        if (lane.episode->done()) continue;
        WatchObserver* seer = i == 0 ? observer.get() : nullptr;
        lane.episode->step(seer);
        lane.footprints.update(lane.episode->figure(), lane.episode->time());
        if (lane.network.episode.commanded()) lane.trail.update(lane.episode->figure());
        // Checked after the step, so the observer sees the last step before it hears of the end.
        // The flag holds the report to one per episode until restart clears it.
        if (lane.episode->done() && !lane.endReported) {
            lane.endReported = true;
            if (seer) seer->ended(lane.episode->result());
        }
    }
}

bool WatchScene::stepByClock() {
    // Read every cycle, paused or not, so that a pause is not made up for.
    const double elapsed = timer ? timer->elapsedSeconds() : 0.0;
    if (isPaused || finished()) return false;
    const int steps = timer ? pacer.stepsDue(elapsed) : 1;
    // The end is checked before each step, since the last running lane may finish partway through
    // the steps due.
    for (int i = 0; i < steps && !finished(); ++i) takeStep();
    return steps > 0;
}

// Does not look at isPaused, so a single step asked for this way also moves a paused scene.
void WatchScene::stepFixed(dReal) {
    if (!finished()) takeStep();
}

void WatchScene::draw(Renderer& renderer) {
    // The episode's ground is an endless plane; there is no slab in its world.
    const std::array<dReal, 3> focus = *cameraFocus();
    drawGround(renderer, focus[0], focus[2]);
    // A lone lane goes straight to the renderer, with no shift and no change of colour.
    if (lanes() == 1) {
        lanesPlayed[0].trail.draw(renderer);
        lanesPlayed[0].footprints.draw(renderer);
        lanesPlayed[0].episode->figure().draw(renderer);
        return;
    }
    for (int i = 0; i < lanes(); ++i) {
        LaneRenderer lane(renderer, laneOffset(i), i);
        lanesPlayed[i].trail.draw(lane);
        lanesPlayed[i].footprints.draw(lane);
        lanesPlayed[i].episode->figure().draw(lane);
    }
}

void WatchScene::restart() {
    for (Lane& lane : lanesPlayed) {
        // The commands walked under, the keys' among them, play again.
        if (lane.network.episode.commanded()) {
            // Must come before the reset below, as the commands are read from the episode about to
            // be destroyed. Only the lane's own copy of the network changes, not
            // settings.networks.
            lane.network.episode.schedule = lane.episode->commands();
        }
        lane.episode.reset();  // one world at a time
        lane.episode =
            std::make_unique<Episode>(lane.network.episode, lane.network.weights, settings.key);
        lane.footprints.clear();
        lane.trail.clear();
        // Pushes are not played again, so their count and time start afresh; the steered flag is
        // left alone, because the keys' commands are now part of the schedule.
        lane.pushes = 0;
        lane.lastPush = 0;
        lane.endReported = false;
    }
    isPaused = false;
    pacer.reset();
    if (observer) observer->restarted();
}

void WatchScene::pushAll(double sideways, double forward) {
    for (std::size_t i = 0; i < lanesPlayed.size(); ++i) {
        Lane& lane = lanesPlayed[i];
        if (lane.episode->done()) continue;
        lane.episode->push(sideways, forward);
        ++lane.pushes;
        // Episode time, not wall time, so a pause does not count towards recovery.
        lane.lastPush = lane.episode->time();
        if (i == 0 && observer) observer->pushed(lane.lastPush, sideways, forward);
    }
}

bool WatchScene::commanded() const {
    return std::any_of(lanesPlayed.begin(), lanesPlayed.end(),
                       [](const Lane& lane) { return lane.network.episode.commanded(); });
}

bool WatchScene::commandAll(SteerChange change) {
    // Also guarantees that the search below finds a lane, so its result can be dereferenced.
    if (!commanded()) return false;
    // Every lane is asked the same, from the first commanded lane's command.
    const Lane& first = *std::find_if(lanesPlayed.begin(), lanesPlayed.end(),
                                      [](const Lane& l) { return l.network.episode.commanded(); });
    // The new command is worked out once, before the loop, so lanes that differed until now all
    // get the same one. The lane it is taken from may already have ended; only the loop skips
    // ended lanes.
    const Command next = steered(first.episode->figure().command(), change);
    for (std::size_t i = 0; i < lanesPlayed.size(); ++i) {
        Lane& lane = lanesPlayed[i];
        if (!lane.network.episode.commanded() || lane.episode->done()) continue;
        lane.episode->command(next.speed, next.turnRate);
        lane.steered = true;
    }
    return true;
}

// Cases that break fall through to Ignored, which tells the caller the key had no effect here.
// Quit and NextView are only passed back as results, for the caller to carry out.
KeyResult WatchScene::key(unsigned char key) {
    const WatchCommand command = watchCommandForKey(key);
    switch (command) {
        case WatchCommand::Restart:
            if (settings.recording) break;
            restart();
            return KeyResult::Handled;
        case WatchCommand::Pause:
            if (settings.recording) break;
            isPaused = !isPaused;
            pacer.reset();
            return KeyResult::Handled;
        case WatchCommand::Quit:
            return KeyResult::Quit;
        case WatchCommand::NextView:
            return KeyResult::NextView;
        case WatchCommand::StrongerPush:
            // The size moves in halves between 0.5 and 10: from the first 1.0, eighteen presses of
            // + reach the top. The lower limit is one step rather than zero, so an arrow always
            // has some push to give.
            push = std::min(push + kPushStep, kStrongestPush);
            return KeyResult::Handled;
        case WatchCommand::WeakerPush:
            push = std::max(push - kPushStep, kPushStep);
            return KeyResult::Handled;
        case WatchCommand::Steer:
            // A recording is the episode as scored, like r and p.
            if (settings.recording || !commandAll(*steerChangeForKey(key))) break;
            return KeyResult::Handled;
        case WatchCommand::None:
            break;
    }
    return KeyResult::Ignored;
}

KeyResult WatchScene::arrow(ArrowKey key) {
    if (settings.recording) return KeyResult::Ignored;
    // The figures face +z; their left is +x.
    switch (key) {
        case ArrowKey::Left:
            pushAll(push, 0);
            break;
        case ArrowKey::Right:
            pushAll(-push, 0);
            break;
        case ArrowKey::Up:
            pushAll(0, push);
            break;
        case ArrowKey::Down:
            pushAll(0, -push);
            break;
    }
    return KeyResult::Handled;
}

// The first half belongs to the episode and goes with it at a restart; the second belongs to the
// lane and stays.
bool WatchScene::marked(const Lane& lane) { return lane.episode->perturbed() || lane.steered; }

std::string WatchScene::stateOf(const Lane& lane) const {
    const Episode& episode = *lane.episode;
    if (!episode.done()) return "upright";
    return episode.upright()
               ? std::string("ended upright")
               : std::string("ended: ") + kOutcomeNames.name(episode.currentOutcome());
}

// With a last push at 4.0 s, a fall at 6.5 s comes 2.5 s later and reads "not recovered"; a fall
// at 7.5 s comes 3.5 s later and still reads "recovered", as that push is no longer held to
// account. Each new push starts the wait again. The result is empty for a lane never pushed, which
// overlay tests for.
std::string WatchScene::recoveryOf(const Lane& lane) const {
    if (lane.pushes == 0) return "";
    const Episode& episode = *lane.episode;
    // An episode ends as soon as its figure falls, so an ended episode's time
    // is when it fell.
    const double since = episode.time() - lane.lastPush;
    if (!episode.upright()) return since < kRecoverySeconds ? "not recovered" : "recovered";
    return since < kRecoverySeconds ? "recovering" : "recovered";
}

std::string WatchScene::overlay() const {
    char line[200];
    // A pushed or steered episode's fitness is not the one scored: marked with *.
    if (lanes() == 1) {
        const Lane& lane = lanesPlayed[0];
        const Episode& episode = *lane.episode;
        std::string state = stateOf(lane);
        if (isPaused && !episode.done()) state += ", paused";
        std::snprintf(line, sizeof line, "start %lld  t %.2f s  fitness %.3f%s  %s  push %.1f",
                      static_cast<long long>(settings.key.start), episode.time(),
                      episode.fitnessSoFar(), marked(lane) ? "*" : "", state.c_str(), push);
        // Copied out here because the buffer is written again below for the pushes.
        std::string text = line;
        if (lane.network.episode.commanded()) text += "\n" + commandOf(episode);
        if (lane.pushes > 0) {
            std::snprintf(line, sizeof line, "\n* perturbed: %d push%s, the last at %.2f s; %s",
                          lane.pushes, lane.pushes == 1 ? "" : "es", lane.lastPush,
                          recoveryOf(lane).c_str());
            text += line;
        }
        return text;
    }
    double time = 0;
    // An ended lane's time stands still, so the largest is that of the lane that has gone on
    // longest.
    for (const Lane& lane : lanesPlayed) time = std::max(time, lane.episode->time());
    std::snprintf(line, sizeof line, "start %lld  t %.2f s  push %.1f%s",
                  static_cast<long long>(settings.key.start), time, push,
                  isPaused ? "  paused" : "");
    std::string text = line;
    for (int i = 0; i < lanes(); ++i) {
        const Lane& lane = lanesPlayed[i];
        const Episode& episode = *lane.episode;
        std::string state = stateOf(lane);
        const std::string recovery = recoveryOf(lane);
        if (!recovery.empty()) state += ", " + recovery;
        // The colour is padded to six characters and followed by a space, so names start in the
        // eighth column; the seven spaces before the command row below match that.
        std::snprintf(line, sizeof line, "\n%-6s %s  fitness %.3f%s  %s", kLaneColourNames[i],
                      shortName(lane.network.name).c_str(), episode.fitnessSoFar(),
                      marked(lane) ? "*" : "", state.c_str());
        text += line;
        if (lane.network.episode.commanded()) text += "\n       " + commandOf(episode);
    }
    return text;
}

// Averages the torsos where they are drawn, lane offsets included. The offsets sum to zero: two
// torsos at x = 1 and 3 in their own worlds are drawn at -1.5 and 5.5, and the focus is x = 2. It
// has a value in every case, which draw counts on. The offsets must stay the same as those draw
// hands to LaneRenderer, or the camera would aim beside the figures.
std::optional<std::array<dReal, 3>> WatchScene::cameraFocus() const {
    std::array<dReal, 3> focus{0, 0, 0};
    for (int i = 0; i < lanes(); ++i) {
        const dReal* torso =
            dGeomGetPosition(lanesPlayed[i].episode->figure().getTorso().getGeom());
        const dReal offset = lanes() == 1 ? 0 : laneOffset(i);
        for (int axis = 0; axis < 3; ++axis) focus[axis] += torso[axis] + (axis == 0 ? offset : 0);
    }
    for (dReal& value : focus) value /= lanes();
    return focus;
}

}  // namespace gaitlab
