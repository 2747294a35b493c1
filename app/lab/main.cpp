// gaitlab: humanoids with random networks in a shared world.
#include <GL/freeglut.h>

#include <cstdlib>
#include <memory>

#include "app/lab/lab_scene.h"
#include "app/view.h"

namespace {

using namespace gaitlab;

std::unique_ptr<LabScene> gScene;
ViewState gView;
int gWindowId = 0;

void onDisplay() {
    beginFrame(kLabView, gView);
    gScene->draw();
    glutSwapBuffers();
}

void onReshape(int width, int height) { reshapeView(kLabView, gView, width, height); }
void onMouse(int button, int state, int x, int y) { applyMouse(gView, button, state, x, y); }
void onMotion(int x, int y) { applyMotion(gView, x, y); }

void onKeyboard(unsigned char key, int, int) {
    switch (labCommandForKey(key)) {
        case LabCommand::SpawnHumanoid:
            gScene->spawnHumanoid();
            break;
        case LabCommand::Quit:
            gScene->teardown();
            gScene.reset();
            std::exit(0);
        case LabCommand::None:
            break;
    }
}

void onIdle() {
    gScene->idle();
    if (glutGetWindow() != gWindowId) glutSetWindow(gWindowId);
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
    // The world comes first: its timer announces itself before any window exists.
    gScene = std::make_unique<LabScene>();

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(gView.windowWidth, gView.windowHeight);
    glutInitWindowPosition(kWindowX, kWindowY);
    gWindowId = glutCreateWindow(kWindowTitle);
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutKeyboardFunc(onKeyboard);
    glutIdleFunc(onIdle);
    initGL(kLabView);
    glutMainLoop();
    return 0;
}
