#include "app/glut_shell.h"

#include <GL/freeglut.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/frame_pacer.h"
#include "app/framebuffer.h"
#include "app/gl_renderer.h"
#include "app/instanced_renderer.h"
#include "app/png_file.h"
#include "io/file_error.h"
#include "physics/engine_errors.h"

namespace gaitlab {

namespace {

// Everything the callbacks share. GLUT callbacks take no user data, so the
// context rides on the window (freeglut's window data).
struct ShellContext {
    const ViewSettings& settings;
    std::unique_ptr<Scene> scene;
    ViewState view;
    const ShellOptions& options;
    std::unique_ptr<FrameRenderer> renderer{};  // made once the window's context exists
    std::optional<FramePacer> pacer{};
    bool screenshotPending = false;
    int windowId = 0;
    std::unique_ptr<FrameSink> frames;  // null unless the window is recorded
    bool shown = false;                 // the first frame drawn, the view sized
    int frameWidth = 0, frameHeight = 0;
};

ShellContext& context() { return *static_cast<ShellContext*>(glutGetWindowData()); }

// While a recording goes on, SIGINT, SIGTERM and SIGHUP abandon it from the
// next idle cycle, so that ffmpeg is waited for and its temporary removed
// before the program ends as that signal would end it.
volatile std::sig_atomic_t gRecordingStopped = 0;
void onRecordingSignal(int signal) {
    if (gRecordingStopped == 0) gRecordingStopped = signal;
}

void saveScreenshot(const ShellContext& c) {
    const RgbImage image = readFramebuffer(c.view.windowWidth, c.view.windowHeight);
    try {
        const std::string name = saveNewPng(image, "", c.options.programName);
        std::printf("%s\n", name.c_str());
        std::fflush(stdout);
    } catch (const FileError& error) {
        // The session goes on: a lost screenshot is no reason to lose the scene.
        std::fprintf(stderr, "%s: no screenshot saved: %s\n", c.options.programName.c_str(),
                     error.what());
    }
}

// Scene first (its objects hold world handles, not GL), then the renderer
// while the context still exists; an unfinished recording is abandoned.
[[noreturn]] void quit(ShellContext& c, int status) {
    c.scene.reset();
    c.renderer.reset();
    c.frames.reset();
    // freeglut closes its windows at exit, which is no closing by hand.
    glutCloseFunc(nullptr);
    std::exit(status);
}

// The engine gave up inside a step although every figure about to break it
// was taken out first: the world cannot be stepped or torn down again, so
// the program ends in one line with the scene kept as it is.
[[noreturn]] void engineFailed(ShellContext& c, const EngineError& error) {
    std::fprintf(stderr, "%s: the physics engine failed (%s); the world cannot go on\n",
                 c.options.programName.c_str(), error.what());
    keepBroken(std::move(c.scene));
    c.renderer.reset();
    c.frames.reset();
    std::exit(1);
}

// One idle cycle's step, or the end of the program if the engine fails in it.
bool stepScene(ShellContext& c) {
    try {
        return c.scene->stepByClock();
    } catch (const EngineError& error) {
        engineFailed(c, error);
    }
}

void drawScene(ShellContext& c) {
    beginFrame(c.settings, c.view, c.scene->cameraFocus());
    c.scene->draw(*c.renderer);
    c.renderer->finishFrame();
    drawOverlay(c.settings, c.view, c.scene->overlay());
}

void onDisplay() {
    ShellContext& c = context();
    drawScene(c);
    // Read before the swap, while the frame is still the back buffer.
    if (c.screenshotPending) {
        c.screenshotPending = false;
        saveScreenshot(c);
    }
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

// An abandoned recording leaves OUT as it was; its exit status is 1, or the
// one a shell gives the signal that abandoned it (130, 143, 129).
[[noreturn]] void abandonRecording(ShellContext& c) {
    quit(c, gRecordingStopped != 0 ? 128 + gRecordingStopped : 1);
}

[[noreturn]] void finishRecording(ShellContext& c) {
    // ffmpeg shares the terminal's signals: one that ended it is ours too.
    if (gRecordingStopped != 0) abandonRecording(c);
    const int status = c.frames->finish();
    quit(c, status != 0 ? status : c.scene->quitStatus());
}

// The window closed by its title bar's button while recording.
void onCloseWhileRecording() { abandonRecording(context()); }

// A recorded cycle: the frame of the step just taken, drawn, read back and
// shown.
void recordCycle(ShellContext& c, bool stepped) {
    if (stepped) {
        if (c.frameWidth == 0) {
            c.frameWidth = c.view.windowWidth;
            c.frameHeight = c.view.windowHeight;
        }
        drawScene(c);
        const RgbImage frame = readFramebuffer(c.frameWidth, c.frameHeight);
        glutSwapBuffers();
        if (!c.frames->addFrame(frame.pixels.data(), c.frameWidth, c.frameHeight)) {
            finishRecording(c);
        }
    }
    if (c.scene->finished()) finishRecording(c);
}

void onMouse(int button, int state, int x, int y) {
    applyMouse(context().view, button, state, x, y);
}
void onMotion(int x, int y) { applyMotion(context().view, x, y); }

void actOn(ShellContext& c, KeyResult result) {
    switch (result) {
        case KeyResult::Quit:
            // The scene tears down its objects, then its world; a recording
            // not yet complete is abandoned.
            if (c.frames) abandonRecording(c);
            quit(c, c.scene->quitStatus());
        case KeyResult::Screenshot:
            c.screenshotPending = true;
            glutPostRedisplay();
            break;
        case KeyResult::NextView:
            nextCamera(c.view);
            glutPostRedisplay();
            break;
        case KeyResult::Ignored:
        case KeyResult::Handled:
            break;
    }
}

void onKeyboard(unsigned char key, int, int) {
    ShellContext& c = context();
    actOn(c, c.scene->key(key));
}

void onSpecial(int key, int, int) {
    ShellContext& c = context();
    switch (key) {
        case GLUT_KEY_LEFT:
            return actOn(c, c.scene->arrow(ArrowKey::Left));
        case GLUT_KEY_RIGHT:
            return actOn(c, c.scene->arrow(ArrowKey::Right));
        case GLUT_KEY_UP:
            return actOn(c, c.scene->arrow(ArrowKey::Up));
        case GLUT_KEY_DOWN:
            return actOn(c, c.scene->arrow(ArrowKey::Down));
        default:
            break;
    }
}

void onIdle() {
    // The program's only window stays current between callbacks.
    if (glutGetWindow() == 0) return;
    ShellContext& c = context();
    if (c.frames) {
        if (gRecordingStopped != 0) abandonRecording(c);
        // Nothing is stepped before the window has shown a frame at its size.
        if (!c.shown) {
            glutPostRedisplay();
            return;
        }
        const bool stepped = stepScene(c);
        if (glutGetWindow() != c.windowId) glutSetWindow(c.windowId);
        recordCycle(c, stepped);
        return;
    }
    if (c.pacer) {
        // Sleeping here, not spinning, is what keeps a capped window cheap.
        std::this_thread::sleep_for(c.pacer->waitBefore(FramePacer::Clock::now()));
        c.pacer->frameStarted(FramePacer::Clock::now());
    }
    stepScene(c);
    if (glutGetWindow() != c.windowId) glutSetWindow(c.windowId);
    glutPostRedisplay();
}

}  // namespace

void runGlutShell(int& argc, char** argv, const ViewSettings& view, std::unique_ptr<Scene> scene,
                  const ShellOptions& options, std::unique_ptr<FrameSink> frames) {
    // Lives on this frame, which the main loop never leaves.
    ShellContext shell{
        .settings = view,
        .scene = std::move(scene),
        .view = ViewState{},
        .options = options,
        .frames = std::move(frames),
    };
    shell.view.camera = options.camera;
    if (options.maxFramesPerSecond > 0) shell.pacer.emplace(options.maxFramesPerSecond);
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
    glutSpecialFunc(onSpecial);
    glutIdleFunc(onIdle);
    if (shell.frames) {
        glutCloseFunc(onCloseWhileRecording);
        struct sigaction action {};
        action.sa_handler = onRecordingSignal;
        action.sa_flags = SA_RESTART;  // the frame being written to ffmpeg is finished
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    }
    initGL(view);
    if (options.draw == DrawMode::Instanced) {
        try {
            shell.renderer = std::make_unique<InstancedRenderer>();
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "%s: %s\n", options.programName.c_str(), error.what());
            quit(shell, 1);
        }
    } else {
        shell.renderer = std::make_unique<GlRenderer>();
    }
    glutMainLoop();
    std::exit(0);  // freeglut returns only if told to; the programs never tell it
}

}  // namespace gaitlab
