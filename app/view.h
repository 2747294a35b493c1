#pragma once

#include <array>
#include <optional>
#include <string>

#include "scene/view_settings.h"

namespace gaitlab {

inline constexpr float kFieldOfViewDegrees = 40.0f;
inline constexpr float kFarPlane = 500.0f;
inline constexpr int kInitialWindowWidth = 640;
inline constexpr int kInitialWindowHeight = 480;
inline constexpr int kWindowX = 250;
inline constexpr int kWindowY = 150;
inline constexpr const char* kWindowTitle = "Somaview";

// The orbit camera and what the view callbacks remember between events.
struct ViewState {
    int windowWidth = kInitialWindowWidth;
    int windowHeight = kInitialWindowHeight;  // mouse y is flipped against it
    float aspect = 0.0f;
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

// The GL side, shared by both programs. reshapeView and applyView need a
// current GL context; initGL runs once before the main loop.
void reshapeView(const ViewSettings& settings, ViewState& view, int width, int height);
void initGL(const ViewSettings& settings);
// Clears the frame and sets up projection and camera for drawing the scene.
// With a focus the scene is shifted so that the orbit turns about that point
// across the ground (its height is kept, so the ground stays where it was).
void beginFrame(const ViewSettings& settings, const ViewState& view,
                const std::optional<std::array<double, 3>>& focus = std::nullopt);
// Draws one line of text at the window's top left, over the scene, in black or
// white, whichever stands out from the program's background.
void drawOverlay(const ViewSettings& settings, const ViewState& view, const std::string& text);

}  // namespace gaitlab
