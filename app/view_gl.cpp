/*
 * Turns ViewState and ViewSettings into OpenGL state: projection, lighting, camera matrix and
 * overlay text. initGL sets what lasts and reshapeView follows the window's size; in a frame,
 * beginFrame comes before the scene's drawing and drawOverlay after it. The modelview matrix is
 * left selected between these calls, and beginFrame relies on that when it does not reload the
 * projection.
 */
#include <GL/freeglut.h>
#include <GL/glu.h>

#include "app/view.h"

namespace gaitlab {

namespace {
// Leaves the projection matrix selected; callers must switch back to modelview before they touch
// the camera.
void loadProjection(const ViewSettings& settings, float aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, aspect, settings.nearPlane, kFarPlane);
}
}  // namespace

void reshapeView(const ViewSettings& settings, ViewState& view, int width, int height) {
    // Must come first: it works out the aspect that loadProjection reads below.
    applyReshape(view, width, height);
    glViewport(0, 0, width, height);
    loadProjection(settings, view.aspect);
    glMatrixMode(GL_MODELVIEW);
    glutPostRedisplay();
}

void initGL(const ViewSettings& settings) {
    if (settings.clearColourAtInit) {
        const auto& c = settings.clearColour;
        glClearColor(c[0], c[1], c[2], c[3]);
    }
    glColor3f(0, 0, 0);
    glPointSize(4);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);

    static const GLfloat kMaterialColour[] = {0.5f, 0.5f, 0.5f, 1.0f};
    static const GLfloat kMaterialSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, kMaterialColour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kMaterialSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, 60);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    // Set while the modelview matrix is the identity, and never again: the
    // light stays fixed relative to the eye as the camera orbits.
    static const GLfloat kAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    static const GLfloat kDiffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    static const GLfloat kSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat kDirection[] = {20.0f, 20.0f, 30.0f, 0.0f};  // w = 0: directional
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kSpecular);
    glLightfv(GL_LIGHT0, GL_POSITION, kDirection);
}

void beginFrame(const ViewSettings& settings, const ViewState& view,
                const std::optional<std::array<double, 3>>& focus) {
    const auto& c = settings.clearColour;
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (settings.reloadProjectionEachFrame) {
        loadProjection(settings, view.aspect);
        glMatrixMode(GL_MODELVIEW);
    }
    glLoadIdentity();
    const auto& t = settings.cameraTranslation;
    // Issued before the turns, so it acts after them, along the eye's axes: the orbit never
    // changes the distance to its centre.
    glTranslatef(t[0], t[1], t[2]);
    // The scene turns about the world origin: yaw first, then pitch.
    const CameraAngles angles = cameraAngles(view);
    glRotatef(angles.pitch, 1, 0, 0);
    glRotatef(angles.yaw, 0, 1, 0);
    if (focus) {
        // Issued last, so it reaches the vertices first and the turns act about the focus. A focus
        // at (3, 1, 7) shifts the scene by (-3, 0, -7).
        glTranslatef(static_cast<float>(-(*focus)[0]), 0.0f, static_cast<float>(-(*focus)[2]));
    }
}

void drawOverlay(const ViewSettings& settings, const ViewState& view, const std::string& text) {
    if (text.empty()) return;
    // Pixel coordinates, unlit, over everything; the scene's matrices and
    // lighting are put back for the next frame's setup.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, view.windowWidth, 0, view.windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const auto& b = settings.clearColour;
    // Weighs the background's brightness as the eye does: pure green gives 0.587 and black ink,
    // pure blue 0.114 and white ink.
    const float ink = 0.299f * b[0] + 0.587f * b[1] + 0.114f * b[2] < 0.5f ? 1.0f : 0.0f;
    glColor3f(ink, ink, ink);
    // The font's lines are 15 pixels high.
    constexpr int kLineHeight = 16;
    std::size_t from = 0;
    // For "a\nb", from runs 0, 2, then 4, past the size of 3. An empty line still moves the next
    // one down.
    for (int line = 0; from <= text.size(); ++line) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        const std::string part = text.substr(from, to - from);
        // In a window 480 high the baselines lie at 460, 444 and so on. The raster position takes
        // on the current colour, so the ink must be set before it.
        glRasterPos2i(8, view.windowHeight - 20 - line * kLineHeight);
        glutBitmapString(GLUT_BITMAP_9_BY_15, reinterpret_cast<const unsigned char*>(part.c_str()));
        from = to + 1;
    }
    // Each matrix is popped under the mode it was pushed in, ending on modelview for the next
    // frame.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

}  // namespace gaitlab
