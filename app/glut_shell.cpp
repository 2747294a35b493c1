#include "app/glut_shell.h"

#include <GL/freeglut.h>

#include <cstdlib>

#include "app/frame_capture.h"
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
    std::unique_ptr<FrameSink> frames;  // null unless the window is recorded
    bool shown = false;                 // the first frame drawn, the view sized
    int frameWidth = 0, frameHeight = 0;
};

ShellContext& context() { return *static_cast<ShellContext*>(glutGetWindowData()); }

void drawScene(ShellContext& c) {
    beginFrame(c.settings, c.view, c.scene->cameraFocus());
    c.scene->draw(c.renderer);
    drawOverlay(c.settings, c.view, c.scene->overlay());
}

void onDisplay() {
    ShellContext& c = context();
    drawScene(c);
    glutSwapBuffers();
    c.shown = true;
}

void onReshape(int width, int height) {
    ShellContext& c = context();
    if (c.frames && c.frameWidth > 0 && (width != c.frameWidth || height != c.frameHeight)) {
        // Every frame of a recording has the first one's size.
        glutReshapeWindow(c.frameWidth, c.frameHeight);
        return;
    }
    reshapeView(c.settings, c.view, width, height);
}

[[noreturn]] void finishRecording(ShellContext& c) {
    const int status = c.frames->finish();
    c.scene.reset();
    c.frames.reset();
    std::exit(status);
}

// A recorded cycle: the frame of the step just taken, drawn, read back and
// shown.
void recordCycle(ShellContext& c, bool stepped) {
    if (stepped) {
        if (c.frameWidth == 0) {
            c.frameWidth = c.view.windowWidth;
            c.frameHeight = c.view.windowHeight;
        }
        drawScene(c);
        const std::vector<unsigned char> rgb = readBackBufferRgb(c.frameWidth, c.frameHeight);
        glutSwapBuffers();
        if (!c.frames->addFrame(rgb.data(), c.frameWidth, c.frameHeight)) finishRecording(c);
    }
    if (c.scene->finished()) finishRecording(c);
}
void onMouse(int button, int state, int x, int y) {
    applyMouse(context().view, button, state, x, y);
}
void onMotion(int x, int y) { applyMotion(context().view, x, y); }

void onKeyboard(unsigned char key, int, int) {
    ShellContext& c = context();
    if (c.scene->key(key) == KeyResult::Quit) {
        c.scene.reset();   // the scene tears down its objects, then its world
        c.frames.reset();  // an unfinished recording is abandoned
        std::exit(0);
    }
}

void onIdle() {
    // The program's only window stays current between callbacks.
    if (glutGetWindow() == 0) return;
    ShellContext& c = context();
    if (c.frames) {
        // Nothing is stepped before the window has shown a frame at its size.
        if (!c.shown) {
            glutPostRedisplay();
            return;
        }
        const bool stepped = c.scene->stepByClock();
        if (glutGetWindow() != c.windowId) glutSetWindow(c.windowId);
        recordCycle(c, stepped);
        return;
    }
    c.scene->stepByClock();
    if (glutGetWindow() != c.windowId) glutSetWindow(c.windowId);
    glutPostRedisplay();
}

}  // namespace

void runGlutShell(int& argc, char** argv, const ViewSettings& view, std::unique_ptr<Scene> scene,
                  std::unique_ptr<FrameSink> frames) {
    // Lives on this frame, which the main loop never leaves.
    ShellContext shell{view, std::move(scene), ViewState{}, GlRenderer{}, 0, std::move(frames)};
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
