#include "app/watch/watch_scene.h"

#include <cstdio>

#include "app/scene_setup.h"

namespace gaitlab {

namespace {
// A cycle that comes later than this many steps drops the rest: after a stall
// the episode goes on from where it was instead of racing to catch up.
constexpr int kMostStepsPerCycle = 6;
}  // namespace

WatchCommand watchCommandForKey(unsigned char key) {
    switch (key) {
        case 'r':
            return WatchCommand::Restart;
        case 'p':
            return WatchCommand::Pause;
        case 'q':
            return WatchCommand::Quit;
        default:
            return WatchCommand::None;
    }
}

WatchScene::WatchScene(WatchSettings settings, std::optional<HighResCounter> clock,
                       std::unique_ptr<WatchObserver> observer)
    : settings(std::move(settings)),
      pacer(kStepSeconds, kMostStepsPerCycle),
      observer(std::move(observer)),
      episode(std::make_unique<Episode>(this->settings.episode, this->settings.weights,
                                        this->settings.key)) {
    if (clock && !this->settings.recording) {
        timer.emplace(std::move(*clock));
        if (!timer->start()) timer.reset();  // no counter: one step per cycle
    }
}

void WatchScene::takeStep() {
    episode->step(observer.get());
    if (episode->done() && !endReported) {
        endReported = true;
        if (observer) observer->ended(episode->result());
    }
}

bool WatchScene::stepByClock() {
    // Read every cycle, paused or not, so that a pause is not made up for.
    const double elapsed = timer ? timer->elapsedSeconds() : 0.0;
    if (isPaused || episode->done()) return false;
    const int steps = timer ? pacer.stepsDue(elapsed) : 1;
    for (int i = 0; i < steps && !episode->done(); ++i) takeStep();
    return steps > 0;
}

void WatchScene::stepFixed(dReal) {
    if (!episode->done()) takeStep();
}

void WatchScene::draw(Renderer& renderer) {
    // The episode's ground is a plane at the slab's top; the lab's slab is
    // drawn for it, and only drawn: it is no part of the episode's world.
    static constexpr Colour kGrey{0.5f, 0.5f, 0.5f, 1.0f};
    renderer.setMaterial(kGrey);
    renderer.drawBox(
        DrawPose{{static_cast<float>(kSlabPosition.x), static_cast<float>(kSlabPosition.y),
                  static_cast<float>(kSlabPosition.z)},
                 nullptr},
        kSlabLengths[0], kSlabLengths[1], kSlabLengths[2]);
    episode->figure().draw(renderer);
}

void WatchScene::restart() {
    episode.reset();  // one world at a time
    episode = std::make_unique<Episode>(settings.episode, settings.weights, settings.key);
    endReported = false;
    isPaused = false;
    pacer.reset();
    if (observer) observer->restarted();
}

KeyResult WatchScene::key(unsigned char key) {
    switch (watchCommandForKey(key)) {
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
        case WatchCommand::None:
            break;
    }
    return KeyResult::Ignored;
}

std::string WatchScene::overlay() const {
    // At most about 70 characters: the window's width in the overlay's font.
    std::string state = "upright";
    if (episode->done()) {
        state = episode->upright()
                    ? std::string("ended upright")
                    : std::string("ended: ") + kOutcomeNames.name(episode->currentOutcome());
    } else if (isPaused) {
        state = "upright, paused";
    }
    char line[160];
    std::snprintf(line, sizeof line, "start %lld  t %.2f s  fitness %.3f  %s",
                  static_cast<long long>(settings.key.start), episode->time(),
                  episode->fitnessSoFar(), state.c_str());
    return line;
}

std::optional<std::array<dReal, 3>> WatchScene::cameraFocus() const {
    const dReal* torso = dBodyGetPosition(episode->figure().getBody());
    return std::array<dReal, 3>{torso[0], torso[1], torso[2]};
}

}  // namespace gaitlab
