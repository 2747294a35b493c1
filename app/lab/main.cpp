// gaitlab: humanoids with random networks in a shared world.
#include <memory>

#include "app/glut_shell.h"
#include "app/lab/lab_options.h"
#include "app/lab/lab_scene.h"

int main(int argc, char** argv) {
    using namespace gaitlab;
    LabOptions options;
    if (const int status = parseLabOptions(argc, argv, options); status >= 0) return status;
    // The world comes first: its timer announces itself before any window exists.
    auto scene = std::make_unique<LabScene>(TimeSources{},
                                            withWorldOptions(kLabProgram.world, options.world));
    // Our options are not GLUT's: the window sees only the program's name.
    int glutArgc = 1;
    runGlutShell(glutArgc, argv, kLabProgram.view, std::move(scene));
}
