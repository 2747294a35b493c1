// gaitbench: one driven humanoid at a time, boxes and an upward kick.
#include <iostream>
#include <memory>
#include <optional>

#include "app/bench/bench_options.h"
#include "app/bench/bench_scene.h"
#include "app/glut_shell.h"
#include "app/hud_scene.h"
#include "app/world_thread.h"

int main(int argc, char** argv) {
    using namespace gaitlab;
    BenchOptions options;
    if (const std::optional<int> exit = parseBenchOptions(argc, argv, options)) return *exit;
    auto bench = std::make_unique<BenchScene>(
        StepClock(withClockOptions(kBenchClock, options.world)),
        withWorldOptions(benchProgram().world, options.world), options.world.slab);
    // Fixed steps run on a thread of their own while the window draws.
    std::unique_ptr<Scene> scene = windowScene(
        std::move(bench), options.world.pacing == StepPacing::Fixed, options.hud, std::cout);
    // Our options are not GLUT's: the window sees only the program's name.
    int glutArgc = 1;
    runGlutShell(glutArgc, argv, benchProgram().view, std::move(scene), options.shell);
}
