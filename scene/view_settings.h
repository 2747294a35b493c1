#pragma once

#include <array>

namespace gaitlab {

// How a program looks at its scene: plain data beside the world and figure
// settings, so that a program's whole definition is one row; only the
// windowed programs read it.
struct ViewSettings {
    float nearPlane;
    std::array<float, 4> clearColour;
    std::array<float, 3> cameraTranslation;
    // The lab program reloads its projection every frame; the bench program
    // keeps the one the last reshape set.
    bool reloadProjectionEachFrame;
    // The lab program also sets its clear colour once at start-up.
    bool clearColourAtInit;
};

inline constexpr ViewSettings kLabView{
    .nearPlane = 3.0f,
    .clearColour = {0.8f, 0.8f, 0.8f, 1.0f},
    .cameraTranslation = {0.0f, 0.0f, -30.0f},
    .reloadProjectionEachFrame = true,
    .clearColourAtInit = true,
};
inline constexpr ViewSettings kBenchView{
    .nearPlane = 0.1f,
    .clearColour = {0.0f, 0.0f, 0.0f, 1.0f},
    .cameraTranslation = {0.0f, -5.0f, -30.0f},
    .reloadProjectionEachFrame = false,
    .clearColourAtInit = false,
};

}  // namespace gaitlab
