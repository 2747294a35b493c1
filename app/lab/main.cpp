// gaitlab: humanoids with random networks in a shared world, or driven by
// an evolved network in the world it was evolved in, or, with --watch, one
// evolved network's scored episode.
#include <iostream>
#include <memory>
#include <optional>

#include "app/glut_shell.h"
#include "app/hud_scene.h"
#include "app/lab/lab_options.h"
#include "app/lab/lab_scene.h"
#include "app/lab/lab_setup.h"
#include "app/video_recorder.h"
#include "app/watch/trace_recorder.h"
#include "app/world_thread.h"
#include "cli/failure_status.h"

namespace {

using namespace gaitlab;

// The system refusing what the window needs, or the physics engine failing,
// ends the program as the window's own failures do.
constexpr ProgramFailures kFailures{.program = "gaitlab", .unexpected = 1};

// Everything is read and every output checked before the window opens.
[[noreturn]] void watch(const LabOptions& options, char** argv) {
    WatchSettings settings = watchSettingsFor(options);
    std::unique_ptr<WatchObserver> trace;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceRecorder>(options.trace, settings.key.start,
                                                episodeBody(settings.networks.front().episode));
    }
    std::unique_ptr<VideoRecorder> video;
    if (!options.record.empty()) {
        video = std::make_unique<VideoRecorder>(options.record, options.overwrite);
        settings.recording = true;
    }
    auto scene =
        std::make_unique<WatchScene>(std::move(settings), monotonicCounter(), std::move(trace));
    ShellOptions shell = options.shell;
    shell.camera = options.view.value_or(CameraView::Side);
    int glutArgc = 1;
    runGlutShell(glutArgc, argv, labProgram().view, std::move(scene), shell, std::move(video));
}

}  // namespace

int main(int argc, char** argv) {
    LabOptions options;
    if (const std::optional<int> exit = parseLabOptions(argc, argv, options)) return *exit;
    // Every failure before the window opens ends here; once it is open, the
    // window ends the program itself.
    try {
        if (!options.watch.empty()) watch(options, argv);
        LabFigures figures = labFiguresFor(options);
        const ClockSettings clock = labClockFor(options, figures);
        const WorldSettings world = withWorldOptions(figures.program.world, options.world);
        const ShellOptions shell = labShellFor(options, figures);
        // The clock comes first: its timer announces itself before the world
        // or any window exists.
        auto lab = std::make_unique<LabScene>(StepClock(clock), world, std::move(figures),
                                              options.world.slab);
        // Fixed steps run on a thread of their own while the window draws.
        std::unique_ptr<Scene> scene =
            windowScene(std::move(lab), clock.pacing == StepPacing::Fixed, options.hud, std::cout);
        // Our options are not GLUT's: the window sees only the program's name.
        int glutArgc = 1;
        runGlutShell(glutArgc, argv, labProgram().view, std::move(scene), shell);
    } catch (...) {
        return failureStatus(kFailures);
    }
}
