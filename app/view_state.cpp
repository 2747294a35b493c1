#include <GL/freeglut_std.h>

#include "app/view.h"

namespace gaitlab {

void applyReshape(ViewState& view, int width, int height) {
    // A window collapsed to zero height keeps the last sensible aspect rather
    // than dividing by zero; nothing is visible in it anyway.
    if (height > 0) view.aspect = static_cast<float>(static_cast<double>(width) / height);
    view.windowWidth = width;
    view.windowHeight = height;
}

void applyMouse(ViewState& view, int button, int state, int x, int y) {
    const int flippedY = view.windowHeight - y;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) {
            view.leftDragging = true;
            view.lastMouseX = x;
            view.lastMouseY = flippedY;
        } else if (state == GLUT_UP) {
            view.leftDragging = false;
        }
    } else if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_DOWN) {
            view.rightHeld = true;
            view.lastMouseX = x;
            view.lastMouseY = flippedY;
        } else if (state == GLUT_UP) {
            view.rightHeld = false;
        }
    }
}

void applyMotion(ViewState& view, int x, int y) {
    const int flippedY = view.windowHeight - y;
    const int dx = x - view.lastMouseX;
    const int dy = flippedY - view.lastMouseY;
    // Tracked on every motion, so releasing the right button does not make the
    // camera jump.
    view.lastMouseX = x;
    view.lastMouseY = flippedY;
    if (view.leftDragging && !view.rightHeld) {
        // 0.2 degrees per pixel; dragging up tips the scene away.
        view.cameraYaw = static_cast<float>(view.cameraYaw + dx / 5.0);
        view.cameraPitch = static_cast<float>(view.cameraPitch - dy / 5.0);
    }
}

CameraAngles cameraAngles(const ViewState& view) {
    // Yaw 90 would turn world +z to the screen's right and put the eye on
    // the figure's right (-x); yaw 180 puts it behind, at -z.
    float pitch = 0.0f, yaw = 0.0f;
    switch (view.camera) {
        case CameraView::Side:
            pitch = kFollowPitchDegrees;
            yaw = kSideYawDegrees;
            break;
        case CameraView::Behind:
            pitch = kFollowPitchDegrees;
            yaw = 180.0f;
            break;
        case CameraView::Free:
            // Exactly the drag: the lab's orbit as it has always been.
            return CameraAngles{view.cameraPitch, view.cameraYaw};
    }
    return CameraAngles{pitch + view.cameraPitch, yaw + view.cameraYaw};
}

void nextCamera(ViewState& view) {
    const auto& views = kCameraViewNames.entries;
    std::size_t i = 0;
    while (i < views.size() && views[i].value != view.camera) ++i;
    view.camera = views[(i + 1) % views.size()].value;
    view.cameraPitch = 0.0f;
    view.cameraYaw = 0.0f;
}

}  // namespace gaitlab
