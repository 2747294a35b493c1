// gaitbench: one driven humanoid at a time, boxes and an upward kick.
#include <memory>

#include "app/bench/bench_scene.h"
#include "app/glut_shell.h"

int main(int argc, char** argv) {
    using namespace gaitlab;
    runGlutShell(argc, argv, kBenchProgram.view, std::make_unique<BenchScene>());
}
