#include "app/view.h"

#include <GL/freeglut_std.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace gaitlab {
namespace {

TEST(ViewState, StartsWithTheInitialWindowAndNoDrag) {
    const ViewState view;
    EXPECT_EQ(view.windowWidth, 640);
    EXPECT_EQ(view.windowHeight, 480);
    EXPECT_EQ(view.aspect, 0.0f);
    EXPECT_EQ(view.cameraPitch, 0.0f);
    EXPECT_EQ(view.cameraYaw, 0.0f);
    EXPECT_FALSE(view.leftDragging);
    EXPECT_FALSE(view.rightHeld);
    EXPECT_EQ(view.lastMouseX, -1);
    EXPECT_EQ(view.lastMouseY, -1);
}

TEST(ViewReshape, SetsAspectAndTheHeightMouseYIsFlippedAgainst) {
    ViewState view;
    applyReshape(view, 800, 600);
    EXPECT_EQ(view.aspect, static_cast<float>(4.0 / 3.0));
    EXPECT_EQ(view.windowWidth, 800);
    EXPECT_EQ(view.windowHeight, 600);
    applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 100);
    EXPECT_EQ(view.lastMouseX, 10);
    EXPECT_EQ(view.lastMouseY, 500);
}

TEST(ViewReshape, ZeroHeightKeepsAFiniteAspect) {
    ViewState view;
    applyReshape(view, 800, 600);
    applyReshape(view, 800, 0);
    EXPECT_TRUE(std::isfinite(view.aspect));
    EXPECT_EQ(view.aspect, static_cast<float>(4.0 / 3.0));
    EXPECT_EQ(view.windowHeight, 0);
}

TEST(ViewOrbit, LeftDragTurnsAFifthOfADegreePerPixel) {
    ViewState view;  // 640 x 480
    applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    EXPECT_TRUE(view.leftDragging);
    EXPECT_EQ(view.lastMouseY, 380);
    // Right 10 and up 10: dx = 10, dy = 10.
    applyMotion(view, 110, 90);
    EXPECT_EQ(view.cameraYaw, 2.0f);
    EXPECT_EQ(view.cameraPitch, -2.0f);
    EXPECT_EQ(view.lastMouseX, 110);
    EXPECT_EQ(view.lastMouseY, 390);
    // Left 3 and down 7: thirds and fifths of a degree, summed in double and stored as float.
    applyMotion(view, 107, 97);
    EXPECT_EQ(view.cameraYaw, static_cast<float>(2.0f + (-3) / 5.0));
    EXPECT_EQ(view.cameraPitch, static_cast<float>(-2.0f - (-7) / 5.0));
}

TEST(ViewOrbit, RightButtonSuspendsTheOrbitButTracksTheMouse) {
    ViewState view;
    applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    applyMouse(view, GLUT_RIGHT_BUTTON, GLUT_DOWN, 120, 130);
    EXPECT_TRUE(view.rightHeld);
    EXPECT_EQ(view.lastMouseX, 120);
    EXPECT_EQ(view.lastMouseY, 350);
    applyMotion(view, 200, 50);
    EXPECT_EQ(view.cameraYaw, 0.0f);
    EXPECT_EQ(view.cameraPitch, 0.0f);
    EXPECT_EQ(view.lastMouseX, 200);
    EXPECT_EQ(view.lastMouseY, 430);
    // Releasing the right button resumes from where the mouse is, without a jump.
    applyMouse(view, GLUT_RIGHT_BUTTON, GLUT_UP, 200, 50);
    EXPECT_FALSE(view.rightHeld);
    applyMotion(view, 205, 50);
    EXPECT_EQ(view.cameraYaw, 1.0f);
    EXPECT_EQ(view.cameraPitch, 0.0f);
}

TEST(ViewOrbit, OtherButtonsNeverTurnTheCameraOnceLeftIsReleased) {
    for (int button : {GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON}) {
        SCOPED_TRACE(button);
        ViewState view;
        applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
        applyMouse(view, GLUT_LEFT_BUTTON, GLUT_UP, 100, 100);
        EXPECT_FALSE(view.leftDragging);
        applyMouse(view, button, GLUT_DOWN, 100, 100);
        applyMotion(view, 150, 40);
        applyMouse(view, button, GLUT_UP, 150, 40);
        EXPECT_EQ(view.cameraYaw, 0.0f);
        EXPECT_EQ(view.cameraPitch, 0.0f);
        EXPECT_EQ(view.lastMouseX, 150);
        EXPECT_EQ(view.lastMouseY, 440);
    }
}

TEST(ViewOrbit, MiddleButtonChangesNoState) {
    ViewState view;
    applyMouse(view, GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
    EXPECT_FALSE(view.leftDragging);
    EXPECT_FALSE(view.rightHeld);
    EXPECT_EQ(view.lastMouseX, -1);
    EXPECT_EQ(view.lastMouseY, -1);
}

TEST(ViewOrbit, AnglesAreNeverWrapped) {
    ViewState view;
    applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 240);
    // Ten drags of 200 pixels right and 400 pixels down: 40 and 80 degrees each.
    for (int i = 0; i < 10; ++i) {
        applyMotion(view, 200, 640);
        applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 240);
    }
    EXPECT_EQ(view.cameraYaw, 400.0f);
    EXPECT_EQ(view.cameraPitch, 800.0f);
}

// A world direction as the camera sees it: turned by yaw about y, then by
// pitch about x, as beginFrame turns the scene. Eye x is the screen's right,
// eye -z the way the camera looks.
std::array<double, 3> inEye(const CameraAngles& a, std::array<double, 3> v) {
    const double yaw = a.yaw * M_PI / 180, pitch = a.pitch * M_PI / 180;
    const std::array<double, 3> y{v[0] * std::cos(yaw) + v[2] * std::sin(yaw), v[1],
                                  -v[0] * std::sin(yaw) + v[2] * std::cos(yaw)};
    return {y[0], y[1] * std::cos(pitch) - y[2] * std::sin(pitch),
            y[1] * std::sin(pitch) + y[2] * std::cos(pitch)};
}

TEST(ViewCamera, EachViewLooksAlongItsOwnDirection) {
    // The walk goes along world +z; the figure's left is +x. Eye x is the
    // screen's right, eye -z away from the camera; pitch set aside.
    const struct {
        CameraView camera;
        std::function<bool(const std::array<double, 3>&)> walk;  // where +z goes
        std::function<bool(const std::array<double, 3>&)> left;  // where +x goes
    } views[] = {
        // Across the walk: it runs to the right; lanes along x lie away from
        // the camera and a little to the right.
        {CameraView::Side, [](const auto& v) { return v[0] > 0.9 && std::fabs(v[2]) < 0.45; },
         [](const auto& v) { return v[2] < -0.9 && v[0] > 0.25; }},
        // Along the walk: it runs away; the figure's left is on the left.
        {CameraView::Behind, [](const auto& v) { return v[2] < -0.999; },
         [](const auto& v) { return v[0] < -0.999; }},
        // The lab's view, straight ahead: the walk comes towards the camera.
        {CameraView::Free, [](const auto& v) { return v[2] > 0.999; },
         [](const auto& v) { return v[0] > 0.999; }},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(kCameraViewNames.name(v.camera));
        ViewState view;
        view.camera = v.camera;
        CameraAngles flat = cameraAngles(view);
        // Following views look down on the ground, so its lines show.
        EXPECT_EQ(flat.pitch, v.camera == CameraView::Free ? 0.0f : kFollowPitchDegrees);
        flat.pitch = 0;
        const auto walk = inEye(flat, {0, 0, 1});
        const auto left = inEye(flat, {1, 0, 0});
        EXPECT_TRUE(v.walk(walk)) << walk[0] << ", " << walk[1] << ", " << walk[2];
        EXPECT_TRUE(v.left(left)) << left[0] << ", " << left[1] << ", " << left[2];
    }
}

TEST(ViewCamera, ADragOrbitsInEveryViewAndTheFreeViewIsExactlyTheDrag) {
    for (const auto& entry : kCameraViewNames) {
        SCOPED_TRACE(entry.name);
        ViewState view;
        view.camera = entry.value;
        const CameraAngles before = cameraAngles(view);
        applyMouse(view, GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
        applyMotion(view, 150, 110);
        const CameraAngles after = cameraAngles(view);
        EXPECT_FLOAT_EQ(after.yaw - before.yaw, 10.0f);
        EXPECT_FLOAT_EQ(after.pitch - before.pitch, 2.0f);
    }
    ViewState lab;
    lab.cameraYaw = 12.3f;
    lab.cameraPitch = -4.5f;
    EXPECT_EQ(cameraAngles(lab).yaw, 12.3f);
    EXPECT_EQ(cameraAngles(lab).pitch, -4.5f);
}

TEST(ViewCamera, NextCyclesSideBehindFreeAndStartsEachFromItsOwnAngles) {
    ViewState view;
    view.camera = CameraView::Side;
    const CameraView expected[] = {CameraView::Behind, CameraView::Free, CameraView::Side};
    for (CameraView next : expected) {
        view.cameraYaw = 30;
        view.cameraPitch = 5;
        nextCamera(view);
        EXPECT_EQ(view.camera, next);
        EXPECT_EQ(view.cameraYaw, 0.0f);
        EXPECT_EQ(view.cameraPitch, 0.0f);
    }
}

}  // namespace
}  // namespace gaitlab
