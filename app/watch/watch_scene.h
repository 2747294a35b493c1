#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clock/fixed_step_pacer.h"
#include "app/clock/high_res_timer.h"
#include "app/scene.h"
#include "app/steer_keys.h"
#include "app/watch/footprints.h"
#include "app/watch/trail.h"
#include "episode/episode.h"

namespace gaitlab {

// What the watch program's keys do; anything else does nothing. Case-sensitive.
enum class WatchCommand {
    None,
    Restart,
    Pause,
    Quit,
    NextView,
    StrongerPush,
    WeakerPush,
    // A figure that senses commands: what it is asked from now on, as the
    // key's SteerChange says.
    Steer,
};
WatchCommand watchCommandForKey(unsigned char key);

// Sees the watched episode: every step, each restart, each push and its end.
class WatchObserver : public EpisodeObserver {
  public:
    virtual void restarted() {}
    // A push taken from the step that starts at `time`, as Episode::push takes it.
    virtual void pushed(double time, double sideways, double forward) {
        (void)time, (void)sideways, (void)forward;
    }
    virtual void ended(const EpisodeResult& result) { (void)result; }
    // Whether something it was to write could not be written.
    virtual bool failed() const { return false; }
};

// One network to play: its name on the display line, its episode and weights.
struct WatchedNetwork {
    std::string name;
    EpisodeSettings episode;
    std::vector<float> weights;
};

// Which episodes to play and how.
struct WatchSettings {
    // One network, or up to kMostLanes compared side by side on one start.
    std::vector<WatchedNetwork> networks;
    StartKey key{.runSeed = 1, .generation = kHeldOutGeneration, .start = 0};
    // Recording takes one step per cycle however long a cycle lasts, so that
    // every frame is one step, and ignores r, p and pushes so that the video
    // is the episode, once, whole.
    bool recording = false;
};

// Plays episodes exactly as the evolution tool scores them (the same Episode
// object, fixed steps of 1/60 s) for a window to show: the clock only
// decides how many steps a cycle takes. Several networks play side by side,
// each in its own world, in lanes kLaneSpacing apart along x (the first
// nearest the side view's camera); every key acts on all of them.
//   r  restarts, unpushed          p  pauses and resumes
//   v  asks the window for its next view
//   arrows  push every torso left (+x), right, forward (+z) or back, by the
//           push size, as Episode::push does
//   + and -  change the push size    q  quits
// A figure that senses commands walks under its start's, as it was scored,
// until a steering key (steer_keys.h: i, k, j, l and space) asks otherwise;
// its trail shows the path walked, and r plays the commands it walked under again, the keys' too.
// At the end the last poses stay until r or q.
class WatchScene : public Scene {
  public:
    static constexpr int kMostLanes = 4;
    // The status of a file that could not be written, as before the window opens.
    static constexpr int kWriteFailedStatus = 2;
    static constexpr float kLaneSpacing = 5.0f;
    static constexpr double kFirstPush = 1.0;  // units a second
    static constexpr double kPushStep = 0.5;
    static constexpr double kStrongestPush = 10.0;
    // A pushed figure has recovered once it has stayed upright this long
    // after its last push: a standing walker pushed too hard can take over
    // two seconds to topple.
    static constexpr double kRecoverySeconds = 3.0;

    // Without a counter the scene takes one step per cycle (as it does when
    // recording). The observer sees the first network's episode. Throws
    // std::invalid_argument for no networks or more than kMostLanes.
    WatchScene(WatchSettings settings, std::optional<HighResCounter> clock = monotonicCounter(),
               std::unique_ptr<WatchObserver> observer = nullptr);

    bool stepByClock() override;
    // One of the episodes' own steps: an episode only ever steps 1/60 s, so
    // `dt` is not used.
    void stepFixed(dReal dt) override;
    // The ground around the camera's focus, then each lane's footprints and
    // figure.
    void draw(Renderer& renderer) override;
    KeyResult key(unsigned char key) override;
    KeyResult arrow(ArrowKey key) override;
    // The start, time, fitness so far and state of each episode, and the
    // push size: one line for one network; for several, a line of the start
    // and one per network.
    std::string overlay() const override;
    // The middle of the lanes across, and the torsos' mean along z.
    std::optional<std::array<dReal, 3>> cameraFocus() const override;
    bool finished() const override;
    // kWriteFailedStatus once the observer failed to write what it was for.
    int quitStatus() const override;

    int lanes() const { return static_cast<int>(lanesPlayed.size()); }
    const Episode& current(int lane = 0) const { return *lanesPlayed[lane].episode; }
    const Footprints& footprints(int lane = 0) const { return lanesPlayed[lane].footprints; }
    const Trail& trail(int lane = 0) const { return lanesPlayed[lane].trail; }
    bool paused() const { return isPaused; }
    double pushSize() const { return push; }
    // Where lane `lane` is drawn along x.
    float laneOffset(int lane) const;

  private:
    struct Lane {
        WatchedNetwork network;
        std::unique_ptr<Episode> episode;
        Footprints footprints;
        Trail trail;  // for a figure under commands
        // Asked by a key since the window opened: its fitness is not the
        // one scored, nor after r, which walks the keys' commands again.
        bool steered = false;
        int pushes = 0;
        double lastPush = 0;  // seconds into the episode
        bool endReported = false;
    };

    void takeStep();
    void restart();
    void pushAll(double sideways, double forward);
    // Asks every figure under commands for the first's command changed so;
    // false when none senses commands.
    bool commandAll(SteerChange change);
    bool commanded() const;
    std::string stateOf(const Lane& lane) const;
    // Whether a lane's fitness is not the one scored.
    static bool marked(const Lane& lane);
    std::string recoveryOf(const Lane& lane) const;

    WatchSettings settings;
    std::optional<HighResTimer> timer;
    FixedStepPacer pacer;
    std::unique_ptr<WatchObserver> observer;
    std::vector<Lane> lanesPlayed;
    bool isPaused = false;
    double push = kFirstPush;
};

}  // namespace gaitlab
