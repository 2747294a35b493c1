#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/clock/clocked_world.h"
#include "app/draw_list.h"
#include "app/hud_scene.h"
#include "app/scene.h"

namespace gaitlab {

// What the world thread did besides stepping, and after how many world
// steps: replaying the same entries at the same steps on a fresh scene
// stepped 1/60 s at a time gives the same world bit for bit.
struct WorldCommand {
    enum class Kind { Key, Arrow, Step, Hold };
    Kind kind;
    long long atStep;       // the world's steps when it was applied
    unsigned char key = 0;  // Key
    ArrowKey arrow = ArrowKey::Up;
    dReal dt = 0;       // Step
    bool held = false;  // Hold
};

// A program's scene stepped on a thread of its own, by its clock's fixed
// 1/60 s steps, while the window draws the last complete frame the thread
// made: the thread draws each new state into a list of shapes it owns, hands
// the finished list over, and the window replays the newest list handed
// over. So drawing (the window's core) and stepping (the thread's) overlap,
// and a slow frame never holds the world back.
//
// Keys, arrows, single steps and holds go to the thread as commands, which
// it applies between steps, in order, and the window waits for each to be
// applied (and its result drawn) before going on: the world only ever
// changes on its own thread, and the same commands at the same steps give
// the same world.
class ThreadedScene : public Scene {
  public:
    // `inner` must pace `world` by fixed steps, one of which is
    // inner->stepFixed(kFixedStepSeconds); `subject` reads `inner`, on the
    // world thread only. The thread starts at once.
    ThreadedScene(std::unique_ptr<Scene> inner, ClockedWorld& world, HudSubject subject);
    // Stops the thread, then destroys the scene on the caller's thread.
    ~ThreadedScene() override;
    ThreadedScene(const ThreadedScene&) = delete;
    ThreadedScene& operator=(const ThreadedScene&) = delete;

    // Steps nothing (the thread does): waits up to one step for a frame newer
    // than the one drawn and takes it. Returns whether there was one.
    bool stepByClock() override;
    // One cycle of `dt` seconds, on the world thread.
    void stepFixed(dReal dt) override;
    // The frame taken last.
    void draw(Renderer& renderer) override;
    KeyResult key(unsigned char key) override;
    KeyResult arrow(ArrowKey key) override;
    std::string overlay() const override { return front->overlay; }
    std::optional<std::array<dReal, 3>> cameraFocus() const override { return front->focus; }
    bool finished() const override { return front->finished; }
    // Holds the world still, or lets it go on from where it stopped.
    void hold(bool held);

    // What the frame taken last shows, for the display line.
    long long steps() const { return front->steps; }
    double simulatedSeconds() const { return front->simulatedSeconds; }
    std::size_t figureCount() const { return front->figures; }
    std::optional<std::array<dReal, 3>> newestFigure() const { return front->newestFigure; }
    // How many of the journal's commands the frame taken last shows.
    std::size_t commandsShown() const { return front->commands; }
    // Every command applied so far, in order.
    std::vector<WorldCommand> journal() const;

  private:
    struct Frame {
        DrawList shapes;
        std::string overlay;
        std::optional<std::array<dReal, 3>> focus;
        bool finished = false;
        long long steps = 0;
        double simulatedSeconds = 0;
        std::size_t figures = 0;
        std::optional<std::array<dReal, 3>> newestFigure;
        std::size_t commands = 0;
    };
    struct Pending {
        WorldCommand command;
        std::promise<KeyResult> result;
    };

    void run();
    std::vector<Pending> takeCommands();
    // Draws the world's state into `back` and hands it over.
    void publish();
    KeyResult apply(const WorldCommand& command);
    void capture(Frame& frame);
    KeyResult send(WorldCommand command);
    void takeNewest();

    std::unique_ptr<Scene> inner;
    ClockedWorld& world;
    HudSubject subject;

    // Three frames: the thread draws into `back`, swaps it with `ready`
    // under the lock, and the window swaps `ready` with `front`, the one it
    // draws from. Neither side ever touches the other's.
    std::unique_ptr<Frame> back, ready, front;
    bool readyIsNew = false;

    mutable std::mutex lock;
    std::condition_variable wake;       // commands or the end, for the thread
    std::condition_variable frameMade;  // a new frame, for the window
    std::deque<Pending> commands;
    std::vector<WorldCommand> applied;
    bool held = false;                // the thread's own, changed only by a command
    std::size_t commandsApplied = 0;  // the thread's own
    bool stopping = false;
    std::thread thread;
};

// Lowers the calling thread's scheduling priority (by kDrawingNice), and so
// that of every thread it starts from then on, such as the GL driver's
// rasterisers: on a machine short of cores the world thread, started before,
// is served first, so that it keeps real time and the window draws what time
// is left. Nothing else changes if the system refuses.
inline constexpr int kDrawingNice = 5;
void yieldToWorldThread();

// The display line's readings of a threaded scene: its last frame's.
HudSubject hudSubjectFor(ThreadedScene& scene);

// The program's scene as its window runs it: on a world thread of its own
// when `threaded` (its clock takes fixed steps), the caller's thread then
// yielding to it, inside the display line when `hud`, else as it is.
template <typename ProgramScene>
std::unique_ptr<Scene> windowScene(std::unique_ptr<ProgramScene> scene, bool threaded, bool hud,
                                   std::ostream& report) {
    if (!threaded) return withOptionalHud(std::move(scene), hud, report);
    ClockedWorld& world = scene->clocked();
    const HudSubject subject = hudSubjectFor(*scene);
    auto onThread = std::make_unique<ThreadedScene>(std::move(scene), world, subject);
    // Before the window and its GL driver start their threads.
    yieldToWorldThread();
    return withOptionalHud(std::move(onThread), hud, report);
}

}  // namespace gaitlab
