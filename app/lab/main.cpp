// gaitlab: humanoids with random networks in a shared world.
#include <iostream>
#include <memory>

#include "app/glut_shell.h"
#include "app/hud_scene.h"
#include "app/lab/lab_options.h"
#include "app/lab/lab_scene.h"

int main(int argc, char** argv) {
    using namespace gaitlab;
    LabOptions options;
    if (const int status = parseLabOptions(argc, argv, options); status >= 0) return status;
    // The world comes first: its timer announces itself before any window exists.
    auto lab = std::make_unique<LabScene>();
    std::unique_ptr<Scene> scene;
    if (options.hud) {
        const HudSubject subject = hudSubjectFor(*lab);
        scene = std::make_unique<HudScene>(std::move(lab), subject, std::cout);
    } else {
        scene = std::move(lab);
    }
    // Our options are not GLUT's: the window sees only the program's name.
    int glutArgc = 1;
    runGlutShell(glutArgc, argv, kLabProgram.view, std::move(scene), options.shell);
}
