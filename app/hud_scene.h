#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/clock/clocked_world.h"
#include "app/scene.h"

namespace gaitlab {

class LabScene;
class BenchScene;
class ClockedWorld;

// Seconds of a monotonic real-time clock, for the display's rates.
using SecondsClock = std::function<double()>;
SecondsClock monotonicSeconds();

// What the display reads from the scene it wraps, and how it holds its
// world still.
struct HudSubject {
    std::function<long long()> steps;
    std::function<double()> simulatedSeconds;
    // True while the display is paused; false again forgets the time held,
    // so that the world takes up where it stopped instead of jumping ahead.
    std::function<void(bool held)> hold;
    std::function<std::size_t()> figureCount;
    // Where the newest figure's torso is, if there is a figure.
    std::function<std::optional<std::array<dReal, 3>>()> newestFigure;
};
HudSubject hudSubjectFor(LabScene& scene);
HudSubject hudSubjectFor(BenchScene& scene);

// A scene with a display line and keys to hold it still, step it, take a
// screenshot and follow a figure, around a program's own scene:
//   p  pauses and resumes; time spent paused is never simulated
//   n  one cycle with a 1/60 s step while paused
//   s  asks the window for a screenshot
//   c  follows the newest figure with the camera, or stops following
// Every other key goes to the wrapped scene, as it would without the display.
class HudScene : public Scene {
  public:
    static constexpr dReal kSingleStep = static_cast<dReal>(1.0 / 60.0);
    // How long the rates are averaged over before the display shows them.
    static constexpr double kRateWindowSeconds = 0.5;

    // `report` gets the display's last reading and the frame count at quit.
    HudScene(std::unique_ptr<Scene> inner, HudSubject subject, std::ostream& report,
             SecondsClock clock = monotonicSeconds());

    bool stepByClock() override;
    void stepFixed(dReal dt) override;
    // Each call is one frame drawn.
    void draw(Renderer& renderer) override;
    KeyResult key(unsigned char key) override;
    // The display line, then any lines of the wrapped scene's own.
    std::string overlay() const override;
    std::optional<std::array<dReal, 3>> cameraFocus() const override;

    bool paused() const { return isPaused; }
    bool following() const { return isFollowing; }
    long long framesDrawn() const { return frames; }
    double stepsPerSecond() const { return stepRate; }
    double framesPerSecond() const { return frameRate; }

  private:
    void sampleRates();

    std::unique_ptr<Scene> inner;
    HudSubject subject;
    std::ostream& report;
    SecondsClock clock;
    bool isPaused = false;
    bool isFollowing = false;
    long long frames = 0;
    double startSeconds;
    // The rates are counted from the last sample.
    double sampleSeconds;
    long long sampleSteps = 0;
    long long sampleFrames = 0;
    double stepRate = 0;
    double frameRate = 0;
};

// The program's scene as its window shows it: inside the display line when
// --hud asked for one, else as it is.
template <typename ProgramScene>
std::unique_ptr<Scene> withOptionalHud(std::unique_ptr<ProgramScene> scene, bool hud,
                                       std::ostream& report) {
    if (!hud) return scene;
    const HudSubject subject = hudSubjectFor(*scene);
    return std::make_unique<HudScene>(std::move(scene), subject, report);
}

}  // namespace gaitlab
