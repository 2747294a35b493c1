// gaitbench: one driven humanoid at a time, boxes and an upward kick.
#include <iostream>
#include <memory>
#include <optional>

#include "app/bench/bench_options.h"
#include "app/bench/bench_scene.h"
#include "app/glut_shell.h"
#include "app/hud_scene.h"
#include "app/world_thread.h"
#include "cli/failure_status.h"

namespace {

using namespace gaitlab;

// As the lab's: the system refusing what the window needs, or the physics
// engine failing, ends the program as the window's own failures do.
constexpr ProgramFailures kFailures{.program = "gaitbench", .unexpected = 1};

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    if (const std::optional<int> exit = parseBenchOptions(argc, argv, options)) return *exit;
    // Every failure before the window opens ends here; once it is open, the
    // window ends the program itself.
    try {
        auto bench = std::make_unique<BenchScene>(
            StepClock(withClockOptions(kBenchClock, options.world)),
            withWorldOptions(benchProgram().world, options.world), options.world.slab);
        // Fixed steps run on a thread of their own while the window draws.
        std::unique_ptr<Scene> scene = windowScene(
            std::move(bench), options.world.pacing == StepPacing::Fixed, options.hud, std::cout);
        // Our options are not GLUT's: the window sees only the program's name.
        int glutArgc = 1;
        runGlutShell(glutArgc, argv, benchProgram().view, std::move(scene), options.shell);
    } catch (...) {
        return failureStatus(kFailures);
    }
}
