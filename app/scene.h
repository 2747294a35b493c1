#pragma once

#include <ode/ode.h>

#include <array>
#include <optional>
#include <string>

#include "scene/renderer.h"

namespace gaitlab {

// What a key did to a scene.
// Screenshot asks the window to save the next frame it draws; NextView asks
// it for its next camera.
enum class KeyResult { Ignored, Handled, Quit, Screenshot, NextView };

// The arrow keys, which reach a scene apart from the character keys.
enum class ArrowKey { Left, Right, Up, Down };

// A program's simulation as the window, the benchmarks and the tests drive
// it: one idle cycle's work, stepped by the world's clock or by a fixed
// interval, drawing through a renderer, and the program's keys.
class Scene {
  public:
    virtual ~Scene() = default;

    // One idle cycle with the world step sized by the clock. Returns whether
    // the world stepped.
    virtual bool stepByClock() = 0;
    // The same cycle with a world step of `dt` seconds.
    virtual void stepFixed(dReal dt) = 0;
    virtual void draw(Renderer& renderer) = 0;
    // Case-sensitive; a key the program has no use for is ignored.
    virtual KeyResult key(unsigned char key) = 0;
    // The arrow keys; a scene without a use for them ignores them.
    virtual KeyResult arrow(ArrowKey key) {
        (void)key;
        return KeyResult::Ignored;
    }

    // One line of text the window shows over the scene; empty shows nothing.
    virtual std::string overlay() const { return {}; }
    // A point the camera keeps in the middle of the view, if the scene wants
    // one followed; the orbit still turns about it.
    virtual std::optional<std::array<dReal, 3>> cameraFocus() const { return std::nullopt; }
    // Whether the scene has played all it has to show; a recording of the
    // window ends there.
    virtual bool finished() const { return false; }
    // The status a quit ends the program with: 0, or non-zero when a file
    // the scene was asked to write could not be, so that a script sees the
    // failure its line on standard error told a person.
    virtual int quitStatus() const { return 0; }
};

}  // namespace gaitlab
