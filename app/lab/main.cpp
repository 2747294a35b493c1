// gaitlab: humanoids with random networks in a shared world.
#include <memory>

#include "app/glut_shell.h"
#include "app/lab/lab_scene.h"

int main(int argc, char** argv) {
    using namespace gaitlab;
    // The world comes first: its timer announces itself before any window exists.
    auto scene = std::make_unique<LabScene>();
    runGlutShell(argc, argv, kLabProgram.view, std::move(scene));
}
