// How many figures of a crowd end up through the slab: drops figures into
// the lab's scene at a user's pace on the real clock, as the window would,
// lets them flail, and counts where they are.
//
//   crowd_sinking [--space K] [--threads N] [--step P] [--figures 300]
//                 [--drop-ms 100] [--seconds 20] [--frame-ms 0]
//
// Prints a line every five wall seconds and one at the end: the options,
// wall and simulated seconds, steps taken, figures dropped, and the figures
// over the slab, fallen off an edge, and through the slab. Long measured
// steps can blow the engine up, which ends the process with an engine
// error; the last line printed is then the last state seen.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <streambuf>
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
    CLI11_PARSE(app, argc, argv);

    NullBuffer nothing;
    std::ostream quiet(&nothing);
    TimeSources time;
    time.out = &quiet;
    LabScene scene(StepClock(withClockOptions(kLabClock, options), time),
                   withWorldOptions(labProgram().world, options));

    const auto start = Clock::now();
    const auto report = [&](const char* when) {
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf(
            "%s space=%s threads=%d step=%s figures=%zu wall=%.1fs simulated=%.1fs steps=%lld "
            "over=%d fallenOff=%d through=%d\n",
            when, kSpaceNames.name(options.space), options.threads,
            options.pacing == StepPacing::Fixed ? "fixed" : "measured", scene.getHumanoids().size(),
            wall, scene.world().simulatedSeconds(), scene.world().stepCount(),
            countPlaced(scene, SlabPlace::Over), countPlaced(scene, SlabPlace::FallenOff),
            countPlaced(scene, SlabPlace::Through));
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
        if (now >= nextReport) {
            report("so far");
            nextReport += std::chrono::seconds(5);
        }
        if (frameMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    report("end");
    return 0;
}
