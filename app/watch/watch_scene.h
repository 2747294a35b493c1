#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clock/fixed_step_pacer.h"
#include "app/clock/high_res_timer.h"
#include "app/scene.h"
#include "episode/episode.h"

namespace gaitlab {

// What the watch program's keys do; anything else does nothing. Case-sensitive.
enum class WatchCommand { None, Restart, Pause, Quit };
WatchCommand watchCommandForKey(unsigned char key);

// Sees the watched episode: every step, each restart and its end.
class WatchObserver : public EpisodeObserver {
  public:
    virtual void restarted() {}
    virtual void ended(const EpisodeResult& result) { (void)result; }
};

// Which episode to play and how.
struct WatchSettings {
    EpisodeSettings episode;
    std::vector<float> weights;
    StartKey key{.runSeed = 1, .generation = kHeldOutGeneration, .start = 0};
    // Recording takes one step per cycle however long a cycle lasts, so that
    // every frame is one step, and ignores r and p so that the video is the
    // episode, once, whole.
    bool recording = false;
};

// Plays one episode exactly as the evolution tool scores it (the same
// Episode object, fixed steps of 1/60 s) for a window to show: the clock only
// decides how many steps a cycle takes. r restarts, p pauses, q quits; at the
// end the last pose stays until r or q.
class WatchScene : public Scene {
  public:
    // Without a counter the scene takes one step per cycle (as it does when
    // recording).
    WatchScene(WatchSettings settings, std::optional<HighResCounter> clock = monotonicCounter(),
               std::unique_ptr<WatchObserver> observer = nullptr);

    bool stepByClock() override;
    // One of the episode's own steps: an episode only ever steps 1/60 s, so
    // `dt` is not used.
    void stepFixed(dReal dt) override;
    void draw(Renderer& renderer) override;
    KeyResult key(unsigned char key) override;
    std::string overlay() const override;
    std::optional<std::array<dReal, 3>> cameraFocus() const override;
    bool finished() const override { return episode->done(); }

    const Episode& current() const { return *episode; }
    bool paused() const { return isPaused; }

  private:
    void takeStep();
    void restart();

    WatchSettings settings;
    std::optional<HighResTimer> timer;
    FixedStepPacer pacer;
    std::unique_ptr<WatchObserver> observer;
    std::unique_ptr<Episode> episode;
    bool isPaused = false;
    bool endReported = false;
};

}  // namespace gaitlab
