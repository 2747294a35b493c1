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

// What a program's command line asks of its window. The defaults are the
// window as it has always been.
struct ShellOptions {
    DrawMode draw = DrawMode::Immediate;
    int maxFramesPerSecond = 0;  // 0: draw as often as the idle loop comes round
    // Begins the window's messages and names its screenshots
    // (<name>-0001.png and on).
    std::string programName = "gaitlab";
};

}  // namespace gaitlab
