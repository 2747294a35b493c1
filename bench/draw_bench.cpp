// Drawing alone: one frame of N lab figures (held still) with each of the
// window's renderers, into a real GLUT window, finished with glFinish so the
// rasteriser's work is counted. Needs a display; without one, run it under
// xvfb-run -a -s "-screen 0 1024x768x24".
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "app/gl_renderer.h"
#include "app/instanced_renderer.h"
#include "app/lab/lab_scene.h"
#include "app/view.h"

namespace gaitlab {
namespace {

// One window and its view for the whole run.
struct Window {
    ViewState view;
};
Window* window = nullptr;

// Scenes are built once per crowd size and kept. The figures stay as built,
// at their spawn spots, all in view: stepped, the crowd's overlapping
// figures would throw each other out of the window, and a frame of figures
// out of view costs next to nothing.
LabScene& crowdOf(int figures) {
    static std::map<int, std::unique_ptr<LabScene>> scenes;
    auto& scene = scenes[figures];
    if (!scene) {
        scene = std::make_unique<LabScene>(std::nullopt);
        for (int i = 0; i < figures; ++i) scene->spawnHumanoid();
    }
    return *scene;
}

template <typename R>
void drawFrames(benchmark::State& state) {
    LabScene& scene = crowdOf(static_cast<int>(state.range(0)));
    R renderer;
    for (auto _ : state) {
        beginFrame(labProgram().view, window->view);
        scene.draw(renderer);
        renderer.finishFrame();
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void crowdSizes(benchmark::internal::Benchmark* b) {
    for (int n : {10, 50, 100, 200, 500}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK_TEMPLATE(drawFrames, GlRenderer)->Apply(crowdSizes);
BENCHMARK_TEMPLATE(drawFrames, InstancedRenderer)->Apply(crowdSizes);

}  // namespace
}  // namespace gaitlab

int main(int argc, char** argv) {
    using namespace gaitlab;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kInitialWindowWidth, kInitialWindowHeight);
    glutCreateWindow(kWindowTitle);
    Window w;
    window = &w;
    initGL(labProgram().view);
    reshapeView(labProgram().view, w.view, kInitialWindowWidth, kInitialWindowHeight);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
