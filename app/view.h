#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/shell_options.h"
#include "scene/view_settings.h"

namespace gaitlab {

inline constexpr float kFieldOfViewDegrees = 40.0f;
inline constexpr float kFarPlane = 500.0f;
inline constexpr int kInitialWindowWidth = 640;
inline constexpr int kInitialWindowHeight = 480;
inline constexpr int kWindowX = 250;
inline constexpr int kWindowY = 150;
inline constexpr const char* kWindowTitle = "Somaview";

// How far a following view looks down on the ground, so that its grid shows.
inline constexpr float kFollowPitchDegrees = 15.0f;
// The side view looks across the walk 20 degrees short of square, from a
// little ahead: a leg's swing still shows at 94 % of its size, and figures
// in lanes a few units apart along x stand beside each other on the screen
// instead of hiding one behind the other.
inline constexpr float kSideYawDegrees = 70.0f;

// The orbit camera and what the view callbacks remember between events.
struct ViewState {
    CameraView camera = CameraView::Free;
    int windowWidth = kInitialWindowWidth;
    int windowHeight = kInitialWindowHeight;  // mouse y is flipped against it
    float aspect = 0.0f;
    // What the mouse has dragged, on top of the view's own angles.
    float cameraPitch = 0.0f;  // degrees about x; never wrapped
    float cameraYaw = 0.0f;    // degrees about y; never wrapped
    bool leftDragging = false;
    bool rightHeld = false;
    int lastMouseX = -1;
    int lastMouseY = -1;  // already flipped
};

// The arithmetic of the view callbacks, free of GL so that it can be tested
// without a display. Buttons and states are GLUT's values.
void applyReshape(ViewState& view, int width, int height);
void applyMouse(ViewState& view, int button, int state, int x, int y);
void applyMotion(ViewState& view, int x, int y);

// The camera's turn in degrees: its view's own angles, then the drag.
struct CameraAngles {
    float pitch;
    float yaw;
};
CameraAngles cameraAngles(const ViewState& view);
// The next view in kCameraViewNames' order (after the last, the first), seen
// from its own angles: the drag starts again from nothing.
void nextCamera(ViewState& view);

// The GL side, shared by both programs. reshapeView and applyView need a
// current GL context; initGL runs once before the main loop.
void reshapeView(const ViewSettings& settings, ViewState& view, int width, int height);
void initGL(const ViewSettings& settings);
// Clears the frame and sets up projection and camera for drawing the scene.
// With a focus the scene is shifted so that the orbit turns about that point
// across the ground (its height is kept, so the ground stays where it was).
void beginFrame(const ViewSettings& settings, const ViewState& view,
                const std::optional<std::array<double, 3>>& focus = std::nullopt);
// Draws text at the window's top left, over the scene, in black or white,
// whichever stands out from the program's background; each '\n' begins a
// line below.
void drawOverlay(const ViewSettings& settings, const ViewState& view, const std::string& text);

}  // namespace gaitlab
