#include "app/glut_shell.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace gaitlab {

namespace {

// GLUT callbacks take no user data, so the shell's state is process-wide.
const ViewSettings* gSettings = nullptr;
ShellHooks gHooks{};
ViewState gView;
int gWindowId = 0;

void onDisplay() {
    beginFrame(*gSettings, gView);
    gHooks.drawScene();
    glutSwapBuffers();
}

void onReshape(int width, int height) { reshapeView(*gSettings, gView, width, height); }
void onMouse(int button, int state, int x, int y) { applyMouse(gView, button, state, x, y); }
void onMotion(int x, int y) { applyMotion(gView, x, y); }
void onKeyboard(unsigned char key, int, int) { gHooks.keyPressed(key); }

void onIdle() {
    gHooks.idleWork();
    if (glutGetWindow() != gWindowId) glutSetWindow(gWindowId);
    glutPostRedisplay();
}

}  // namespace

void runGlutShell(int& argc, char** argv, const ViewSettings& view, ShellHooks hooks) {
    gSettings = &view;
    gHooks = hooks;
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
    initGL(view);
    glutMainLoop();
    std::exit(0);  // freeglut returns only if told to; the programs never tell it
}

}  // namespace gaitlab
