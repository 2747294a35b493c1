#include "app/glut_shell.h"

#include <GL/freeglut.h>

#include <cstdlib>

#include "app/gl_renderer.h"

namespace gaitlab {

namespace {

// Everything the callbacks share. GLUT callbacks take no user data, so the
// context rides on the window (freeglut's window data).
struct ShellContext {
    const ViewSettings& settings;
    std::unique_ptr<Scene> scene;
    ViewState view;
    GlRenderer renderer;
    int windowId = 0;
};

ShellContext& context() { return *static_cast<ShellContext*>(glutGetWindowData()); }

void onDisplay() {
    ShellContext& c = context();
    beginFrame(c.settings, c.view, c.scene->cameraFocus());
    c.scene->draw(c.renderer);
    drawOverlay(c.settings, c.view, c.scene->overlay());
    glutSwapBuffers();
}

void onReshape(int width, int height) {
    ShellContext& c = context();
    reshapeView(c.settings, c.view, width, height);
}
void onMouse(int button, int state, int x, int y) {
    applyMouse(context().view, button, state, x, y);
}
void onMotion(int x, int y) { applyMotion(context().view, x, y); }

void onKeyboard(unsigned char key, int, int) {
    ShellContext& c = context();
    if (c.scene->key(key) == KeyResult::Quit) {
        c.scene.reset();  // the scene tears down its objects, then its world
        std::exit(0);
    }
}

void onIdle() {
    // The program's only window stays current between callbacks.
    if (glutGetWindow() == 0) return;
    ShellContext& c = context();
    c.scene->stepByClock();
    if (glutGetWindow() != c.windowId) glutSetWindow(c.windowId);
    glutPostRedisplay();
}

}  // namespace

void runGlutShell(int& argc, char** argv, const ViewSettings& view, std::unique_ptr<Scene> scene) {
    // Lives on this frame, which the main loop never leaves.
    ShellContext shell{view, std::move(scene), ViewState{}, GlRenderer{}};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(shell.view.windowWidth, shell.view.windowHeight);
    glutInitWindowPosition(kWindowX, kWindowY);
    shell.windowId = glutCreateWindow(kWindowTitle);
    glutSetWindowData(&shell);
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
