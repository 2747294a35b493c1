/*
 * Wraps a program's scene with a status line, measured rates and a few display keys. Each
 * hudSubjectFor overload binds one kind of scene to the same set of callbacks, so HudScene reads
 * either kind alike. Drawing counts frames and refreshes the rates, and overlay prints them beside
 * values read live. The callbacks capture the scene and its world by reference, so they must not
 * outlive that scene.
 */
#include "app/hud_scene.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include "app/bench/bench_scene.h"
#include "app/lab/lab_scene.h"

namespace gaitlab {

// The epoch is arbitrary, so only differences between two readings mean anything.
SecondsClock monotonicSeconds() {
    return [] {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since).count();
    };
}

namespace {
std::optional<std::array<dReal, 3>> torsoOf(const Humanoid* figure) {
    if (!figure) return std::nullopt;
    // ODE returns a pointer into the geom's own storage, so the coordinates are copied out before
    // a later step changes them.
    const dReal* p = dGeomGetPosition(figure->getTorso().getGeom());
    return std::array<dReal, 3>{p[0], p[1], p[2]};
}

// A world the display's own cycles step: holding it is not stepping it.
std::function<void(bool)> holdOf(ClockedWorld& world) {
    return [&world](bool held) {
        if (!held) world.skipInterval();
    };
}
}  // namespace

HudSubject hudSubjectFor(LabScene& scene) {
    ClockedWorld& world = scene.clocked();
    return HudSubject{
        .steps = [&world] { return world.sim().stepCount(); },
        .simulatedSeconds = [&world] { return world.sim().simulatedSeconds(); },
        .hold = holdOf(world),
        .figureCount = [&scene] { return scene.getHumanoids().size(); },
        .newestFigure =
            [&scene] {
                const auto& figures = scene.getHumanoids();
                return torsoOf(figures.empty() ? nullptr : figures.back().get());
            },
    };
}

HudSubject hudSubjectFor(BenchScene& scene) {
    ClockedWorld& world = scene.clocked();
    return HudSubject{
        .steps = [&world] { return world.sim().stepCount(); },
        .simulatedSeconds = [&world] { return world.sim().simulatedSeconds(); },
        .hold = holdOf(world),
        .figureCount =
            [&scene] {
                std::size_t n = 0;
                for (const auto& object : scene.objects()) {
                    // The cast yields null for objects of other kinds, which leaves them out of
                    // the count.
                    if (dynamic_cast<const Humanoid*>(object.get())) ++n;
                }
                return n;
            },
        // The driven figure is always the newest one.
        .newestFigure = [&scene] { return torsoOf(scene.getDrivenHumanoid()); },
    };
}

HudScene::HudScene(std::unique_ptr<Scene> wrapped, HudSubject s, std::ostream& out, SecondsClock c)
    : inner(std::move(wrapped)), subject(std::move(s)), report(out), clock(std::move(c)) {
    startSeconds = clock();
    sampleSeconds = startSeconds;
    // Starting from the current count keeps steps taken before the wrapping out of the first rate.
    sampleSteps = subject.steps();
}

bool HudScene::stepByClock() {
    // False tells a recording shell that no step was taken, so it adds no frame while paused.
    if (isPaused) return false;
    return inner->stepByClock();
}

void HudScene::stepFixed(dReal dt) { inner->stepFixed(dt); }

void HudScene::draw(Renderer& renderer) {
    inner->draw(renderer);
    ++frames;
    sampleRates();
}

// Divides by the time really elapsed, not the nominal window: 33 frames over 0.55 s give 60 fps.
// Both rates stay 0 until the first window has passed.
void HudScene::sampleRates() {
    const double now = clock();
    const double span = now - sampleSeconds;
    if (span < kRateWindowSeconds) return;
    const long long steps = subject.steps();
    stepRate = static_cast<double>(steps - sampleSteps) / span;
    frameRate = static_cast<double>(frames - sampleFrames) / span;
    sampleSeconds = now;
    sampleSteps = steps;
    sampleFrames = frames;
}

KeyResult HudScene::key(unsigned char key) {
    switch (key) {
        case 'p':
            isPaused = !isPaused;
            // Called after the toggle, so hold receives the new state.
            subject.hold(isPaused);
            return KeyResult::Handled;
        case 'n':
            // When running, the key falls through to the wrapped scene.
            if (!isPaused) break;
            inner->stepFixed(kSingleStep);
            return KeyResult::Handled;
        case 's':
            return KeyResult::Screenshot;
        case 'c':
            isFollowing = !isFollowing;
            return KeyResult::Handled;
        default:
            break;
    }
    const KeyResult result = inner->key(key);
    if (result == KeyResult::Quit) {
        // Written before returning, because the shell destroys the scene on Quit and the callbacks
        // still read it here.
        report << overlay() << '\n';
        char line[96];
        std::snprintf(line, sizeof line, "%lld frames in %.1f s", frames, clock() - startSeconds);
        report << line << std::endl;
    }
    return result;
}

std::string HudScene::overlay() const {
    char line[160];
    std::snprintf(line, sizeof line, "figures %zu  time %.1f s  steps/s %.0f  fps %.1f%s%s",
                  subject.figureCount(), subject.simulatedSeconds(), stepRate, frameRate,
                  isPaused ? "  paused" : "", isFollowing ? "  following" : "");
    // What the scene shows of itself (the lab's steered figures' command)
    // goes on below.
    const std::string own = inner->overlay();
    return own.empty() ? std::string(line) : line + ("\n" + own);
}

std::optional<std::array<dReal, 3>> HudScene::cameraFocus() const {
    if (!isFollowing) return inner->cameraFocus();
    // With no figure this is empty; it does not fall back to the wrapped scene's focus.
    return subject.newestFigure();
}

}  // namespace gaitlab
