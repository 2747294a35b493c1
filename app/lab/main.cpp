// gaitlab: humanoids with random networks in a shared world.
#include <cstdlib>
#include <memory>

#include "app/glut_shell.h"
#include "app/lab/lab_scene.h"

namespace {

using namespace gaitlab;

std::unique_ptr<LabScene> gScene;

void drawScene() { gScene->draw(); }
void idleWork() { gScene->idle(); }

void keyPressed(unsigned char key) {
    switch (labCommandForKey(key)) {
        case LabCommand::SpawnHumanoid:
            gScene->spawnHumanoid();
            break;
        case LabCommand::Quit:
            gScene.reset();  // objects, humanoids, networks, then the world
            std::exit(0);
        case LabCommand::None:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The world comes first: its timer announces itself before any window exists.
    gScene = std::make_unique<LabScene>();
    runGlutShell(argc, argv, kLabView, {drawScene, keyPressed, idleWork});
}
