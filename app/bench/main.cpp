// gaitbench: one driven humanoid at a time, boxes and an upward kick.
#include <cstdlib>
#include <memory>

#include "app/bench/bench_scene.h"
#include "app/glut_shell.h"

namespace {

using namespace gaitlab;

std::unique_ptr<BenchScene> gScene;

void drawScene() { gScene->draw(); }
void idleWork() { gScene->idle(); }

void keyPressed(unsigned char key) {
    switch (benchCommandForKey(key)) {
        case BenchCommand::SpawnHumanoid:
            gScene->spawnHumanoid();
            break;
        case BenchCommand::SpawnBox:
            gScene->spawnBox();
            break;
        case BenchCommand::Kick:
            gScene->kick();
            break;
        case BenchCommand::Quit:
            gScene->quitAndReleaseWorld();
            std::exit(0);
        case BenchCommand::None:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    gScene = std::make_unique<BenchScene>();
    runGlutShell(argc, argv, kBenchView, {drawScene, keyPressed, idleWork});
}
