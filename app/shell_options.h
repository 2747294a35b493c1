#pragma once

#include <string>

#include "names/name_table.h"

namespace gaitlab {

// How the window draws the scene's shapes.
enum class DrawMode {
    Immediate,  // fixed-function OpenGL, every face sent each frame
    Instanced,  // one instanced call per shape from vertex buffers, for crowds
};
inline constexpr auto kDrawModeNames = nameTable<DrawMode>(
    "draw", {{DrawMode::Immediate, "immediate"}, {DrawMode::Instanced, "instanced"}});

// Where the camera looks from. The following views keep the scene's focus
// in the middle and look along fixed directions of the ground, so the
// ground's grid moves under a walking figure; a drag still orbits from there.
enum class CameraView {
    Side,    // across the walking direction (+z), which runs left to right
    Behind,  // along the walking direction, from behind
    Free,    // the orbit the mouse drags, from straight ahead
};
inline constexpr auto kCameraViewNames = nameTable<CameraView>(
    "view", {{CameraView::Side, "side", "follows from the side, looking across the walk"},
             {CameraView::Behind, "behind", "follows from behind, looking along the walk"},
             {CameraView::Free, "free", "orbits with the mouse, from straight ahead"}});

// What a program's command line asks of its window. The defaults are the
// window as it has always been.
struct ShellOptions {
    DrawMode draw = DrawMode::Immediate;
    int maxFramesPerSecond = 0;            // 0: draw as often as the idle loop comes round
    CameraView camera = CameraView::Free;  // the first; KeyResult::NextView moves on
    // Begins the window's messages and names its screenshots
    // (<name>-0001.png and on).
    std::string programName = "gaitlab";
};

}  // namespace gaitlab
