#include "app/world_thread.h"

#include <ode/odeinit.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace gaitlab {

namespace {
// The thread looks at its clock at least this often, and never waits less:
// the timers it may be given count whole milliseconds.
constexpr double kLongestWait = 1.0 / 60;
constexpr double kShortestWait = 0.001;
}  // namespace

ThreadedScene::ThreadedScene(std::unique_ptr<Scene> scene, ClockedWorld& clocked,
                             HudSubject readings)
    : inner(std::move(scene)),
      world(clocked),
      subject(std::move(readings)),
      back(std::make_unique<Frame>()),
      ready(std::make_unique<Frame>()),
      front(std::make_unique<Frame>()) {
    // The first frame is there before the window asks for one.
    capture(*front);
    thread = std::thread([this] { run(); });
}

ThreadedScene::~ThreadedScene() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
    // Anyone still waiting has gone with the window; nothing is applied now.
    inner.reset();
}

void ThreadedScene::capture(Frame& frame) {
    frame.shapes.clear();
    inner->draw(frame.shapes);
    frame.overlay = inner->overlay();
    frame.focus = inner->cameraFocus();
    frame.finished = inner->finished();
    frame.steps = subject.steps();
    frame.simulatedSeconds = subject.simulatedSeconds();
    frame.figures = subject.figureCount();
    frame.newestFigure = subject.newestFigure();
    frame.commands = commandsApplied;
}

KeyResult ThreadedScene::apply(const WorldCommand& command) {
    switch (command.kind) {
        case WorldCommand::Kind::Key:
            return inner->key(command.key);
        case WorldCommand::Kind::Arrow:
            return inner->arrow(command.arrow);
        case WorldCommand::Kind::Step:
            inner->stepFixed(command.dt);
            return KeyResult::Handled;
        case WorldCommand::Kind::Hold:
            held = command.held;
            subject.hold(held);
            return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

std::vector<ThreadedScene::Pending> ThreadedScene::takeCommands() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Pending> taken;
    while (!commands.empty()) {
        taken.push_back(std::move(commands.front()));
        commands.pop_front();
    }
    return taken;
}

void ThreadedScene::publish() {
    capture(*back);
    std::lock_guard<std::mutex> guard(lock);
    std::swap(back, ready);
    readyIsNew = true;
    frameMade.notify_all();
}

void ThreadedScene::run() {
    // This build of the engine keeps no data per thread, but a thread that
    // collides is asked to declare itself all the same.
    dAllocateODEDataForThread(dAllocateMaskAll);
    for (;;) {
        int due = held ? 0 : world.fixedStepsDue();
        bool changed = false;
        // Commands are taken before every step, so that a key waits for one
        // step at most however many steps are due.
        for (;;) {
            std::vector<Pending> taken = takeCommands();
            std::vector<KeyResult> results;
            for (Pending& pending : taken) {
                pending.command.atStep = subject.steps();
                results.push_back(apply(pending.command));
                ++commandsApplied;
                if (held) due = 0;
            }
            changed |= !taken.empty();
            {
                std::lock_guard<std::mutex> guard(lock);
                for (const Pending& pending : taken) applied.push_back(pending.command);
            }
            // The last commands of a cycle are answered once the frame shows
            // them (a single step, say); those before a step at once.
            if (due == 0 && changed) {
                publish();
                changed = false;
            }
            for (std::size_t i = 0; i < taken.size(); ++i) taken[i].result.set_value(results[i]);
            if (due == 0) break;
            inner->stepFixed(kFixedStepSeconds);
            --due;
            changed = true;
        }
        std::unique_lock<std::mutex> guard(lock);
        if (stopping) break;
        const double wait =
            held ? kLongestWait
                 : std::clamp(world.secondsToNextStep(), kShortestWait, kLongestWait);
        wake.wait_for(guard, std::chrono::duration<double>(wait),
                      [this] { return stopping || !commands.empty(); });
        if (stopping) break;
    }
    dCleanupODEAllDataForThread();
}

void ThreadedScene::takeNewest() {
    std::lock_guard<std::mutex> guard(lock);
    if (!readyIsNew) return;
    std::swap(ready, front);
    readyIsNew = false;
}

bool ThreadedScene::stepByClock() {
    {
        std::unique_lock<std::mutex> guard(lock);
        frameMade.wait_for(guard, std::chrono::duration<double>(kLongestWait),
                           [this] { return readyIsNew; });
        if (!readyIsNew) return false;
    }
    takeNewest();
    return true;
}

KeyResult ThreadedScene::send(WorldCommand command) {
    std::future<KeyResult> result;
    {
        std::lock_guard<std::mutex> guard(lock);
        commands.push_back(Pending{.command = command, .result = {}});
        result = commands.back().result.get_future();
    }
    wake.notify_all();
    const KeyResult answer = result.get();
    takeNewest();
    return answer;
}

void ThreadedScene::stepFixed(dReal dt) {
    send(WorldCommand{.kind = WorldCommand::Kind::Step, .atStep = 0, .dt = dt});
}

void ThreadedScene::hold(bool stop) {
    send(WorldCommand{.kind = WorldCommand::Kind::Hold, .atStep = 0, .held = stop});
}

KeyResult ThreadedScene::key(unsigned char key) {
    return send(WorldCommand{.kind = WorldCommand::Kind::Key, .atStep = 0, .key = key});
}

KeyResult ThreadedScene::arrow(ArrowKey key) {
    return send(WorldCommand{.kind = WorldCommand::Kind::Arrow, .atStep = 0, .arrow = key});
}

void ThreadedScene::draw(Renderer& renderer) { front->shapes.replay(renderer); }

std::vector<WorldCommand> ThreadedScene::journal() const {
    std::lock_guard<std::mutex> guard(lock);
    return applied;
}

void yieldToWorldThread() {
    // Linux keeps a nice value per thread; the thread's id names it alone.
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0) (void)setpriority(PRIO_PROCESS, self, now + kDrawingNice);
}

HudSubject hudSubjectFor(ThreadedScene& scene) {
    return HudSubject{
        .steps = [&scene] { return scene.steps(); },
        .simulatedSeconds = [&scene] { return scene.simulatedSeconds(); },
        .hold = [&scene](bool held) { scene.hold(held); },
        .figureCount = [&scene] { return scene.figureCount(); },
        .newestFigure = [&scene] { return scene.newestFigure(); },
    };
}

}  // namespace gaitlab
