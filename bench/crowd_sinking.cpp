// How many figures of a crowd end up through the slab: drops figures into
// the lab's scene at a user's pace on the real clock, as the window would,
// lets them flail, and counts where they are.
//
//   crowd_sinking [--space K] [--threads N] [--step P] [--figures 300]
//                 [--drop-ms 100] [--seconds 20] [--frame-ms 0]
//
// Prints a line every five wall seconds and one at the end: the options,
// wall and simulated seconds, steps taken, figures dropped, the figures over
// the slab and fallen off an edge, and how many were seen on their way
// through the slab (bench/crowd_setup.h says how they are told apart).
//
// --simulated leaves the real clock out: one fixed step a cycle and drops
// every --drop-ms of simulated time, so that a run is the same every time;
// --max-correcting, --surface-layer and --iterations set the world's contact
// correction, surface layer and solver sweeps, as tried against pile-ups in
// docs/crowds.md. Long measured
// steps can blow the engine up, which ends the process with an engine
// error; the last line printed is then the last state seen.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "app/world_options.h"
#include "bench/crowd_setup.h"

namespace {

// Swallows the frame timer's start-up line.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace gaitlab;
    using Clock = std::chrono::steady_clock;
    WorldOptions options;
    int figures = 300;
    int dropMs = 100;
    double seconds = 20;
    int frameMs = 0;
    CLI::App app{"Counts the figures of a crowd that end up through the slab."};
    addWorldOptions(app, options);
    app.add_option("--figures", figures, "figures to drop")->check(CLI::Range(1, 5000));
    app.add_option("--drop-ms", dropMs, "real milliseconds between drops")
        ->check(CLI::Range(1, 10000));
    app.add_option("--seconds", seconds, "real seconds to run on after the last drop")
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--frame-ms", frameMs,
                   "real milliseconds each cycle also spends, as drawing would")
        ->check(CLI::Range(0, 1000));
    // Settings tried against the pile-up, beside the crowd options.
    bool simulated = false;
    double maxCorrecting = std::numeric_limits<double>::infinity();
    double surfaceLayer = 0;
    int iterations = labProgram().world.iterations;
    app.add_flag("--simulated", simulated,
                 "no real clock: one fixed step a cycle, drops every --drop-ms of simulated "
                 "time, --seconds simulated; the same run every time");
    app.add_option("--max-correcting", maxCorrecting, "contact max correcting speed (units/s)");
    app.add_option("--surface-layer", surfaceLayer, "contact surface layer (units)");
    app.add_option("--iterations", iterations, "QuickStep sweeps")->check(CLI::Range(1, 1000));
    CLI11_PARSE(app, argc, argv);

    NullBuffer nothing;
    std::ostream quiet(&nothing);
    TimeSources time;
    time.out = &quiet;
    WorldSettings world = withWorldOptions(labProgram().world, options);
    world.contactMaxCorrectingSpeed = maxCorrecting;
    world.contactSurfaceLayer = surfaceLayer;
    world.iterations = iterations;
    std::optional<StepClock> clock;
    if (!simulated) clock.emplace(withClockOptions(kLabClock, options), time);
    LabScene scene(std::move(clock), world, LabFigures{}, options.slab);
    ThroughCount through;
    const auto counts = [&scene, &through] {
        char text[128];
        std::snprintf(text, sizeof text, "over=%d fallenOff=%d through=%d",
                      countPlaced(scene, SlabPlace::Over), countPlaced(scene, SlabPlace::FallenOff),
                      through.through());
        return std::string(text);
    };
    if (simulated) {
        const int dropSteps = std::max(1, static_cast<int>(std::lround(dropMs * 60 / 1000.0)));
        const int more = static_cast<int>(std::lround(seconds * 60));
        for (int step = 0, after = 0; after < more; ++step) {
            if (static_cast<int>(scene.getHumanoids().size()) < figures) {
                if (step % dropSteps == 0) scene.spawnHumanoid();
            } else {
                ++after;
            }
            scene.stepFixed(kFixedStepSeconds);
            through.watch(scene);
        }
        std::printf(
            "simulated space=%s slab=%s maxCorrecting=%g surfaceLayer=%g iterations=%d "
            "figures=%zu simulated=%.1fs %s\n",
            kSpaceNames.name(options.space), kSlabNames.name(options.slab), maxCorrecting,
            surfaceLayer, iterations, scene.getHumanoids().size(), scene.world().simulatedSeconds(),
            counts().c_str());
        return 0;
    }

    const auto start = Clock::now();
    const auto report = [&](const char* when) {
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf(
            "%s space=%s threads=%d step=%s slab=%s figures=%zu wall=%.1fs simulated=%.1fs "
            "steps=%lld %s\n",
            when, kSpaceNames.name(options.space), options.threads,
            options.pacing == StepPacing::Fixed ? "fixed" : "measured",
            kSlabNames.name(options.slab), scene.getHumanoids().size(), wall,
            scene.world().simulatedSeconds(), scene.world().stepCount(), counts().c_str());
        std::fflush(stdout);
    };
    auto nextReport = start + std::chrono::seconds(5);
    auto nextDrop = start;
    auto end = Clock::time_point::max();
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (static_cast<int>(scene.getHumanoids().size()) < figures && now >= nextDrop) {
            scene.spawnHumanoid();
            nextDrop += std::chrono::milliseconds(dropMs);
            if (static_cast<int>(scene.getHumanoids().size()) == figures) {
                end = now + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(seconds));
            }
        }
        scene.stepByClock();
        through.watch(scene);
        if (now >= nextReport) {
            report("so far");
            nextReport += std::chrono::seconds(5);
        }
        if (frameMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    report("end");
    return 0;
}
