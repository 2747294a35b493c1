#pragma once

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clock/clocked_world.h"
#include "app/lab/lab_figures.h"
#include "app/scene.h"
#include "app/scene_setup.h"
#include "brain/neuralnet.h"
#include "humanoid/humanoid.h"
#include "scene/scene_object.h"

namespace gaitlab {

// What the lab program's keys do; anything else does nothing. Case-sensitive.
enum class LabCommand { None, SpawnHumanoid, Quit };
LabCommand labCommandForKey(unsigned char key);

// The lab program's world, random source and registries, apart from the
// window, so that the cycles can be driven and checked without a display.
// Figures that sense commands all walk under one command, which the
// steering keys change (steer_keys.h: i, k, j, l and space): each figure
// senses its speed and turn rate, and a heading of its own that the turn
// rate turns from where the figure faced when it was dropped.
class LabScene : public Scene {
  public:
    // Creates the world and the ground slab. With a clock (whose timer has
    // printed its line) the scene can step by real time; without one it steps
    // only fixed intervals. `world` is the program's world row, or that row
    // with the crowd options, as `slab` is. A figure taken out of the world is
    // reported on `notices`, one line each.
    explicit LabScene(std::optional<StepClock> clock = StepClock(kLabClock),
                      const WorldSettings& world = labProgram().world, LabFigures figures = {},
                      SlabKind slab = SlabKind::Thin, std::ostream& notices = std::cerr);
    ~LabScene() override;
    LabScene(const LabScene&) = delete;
    LabScene& operator=(const LabScene&) = delete;

    // Adds a humanoid at a random spot with a new random network of its own,
    // or a copy of the loaded network; in the run's world, standing as an
    // episode starts it, at the free spot nearest the view's focus.
    Humanoid& spawnHumanoid();
    // Every humanoid's control step, oldest first, then the world step by the
    // clock; with fixed pacing that pair once for every step due. Returns
    // whether the world stepped. Before each step a figure the engine could
    // not step much longer (runawayReason: gone non-finite, or so fast or
    // far that it soon will) is taken out of the world, with one line on
    // the notices stream, rather than let the engine end the program.
    bool stepByClock() override;
    void stepFixed(dReal dt) override;
    // Draws the scene objects (in the run's world, its endless ground), then
    // the humanoids, each in creation order.
    void draw(Renderer& renderer) override;
    KeyResult key(unsigned char key) override;
    // For figures that sense commands, what they are asked; else nothing.
    std::string overlay() const override;
    // In the run's world, the middle of the standing figures, followed
    // smoothly so that one falling does not jerk the view; the lab's own
    // view stays on the origin.
    std::optional<std::array<dReal, 3>> cameraFocus() const override;
    // Destroys the scene objects, the humanoids, then the networks, each
    // newest first, then the world, with one line on the notices stream if
    // the engine's solver ever gave up in it.
    void teardown();

    SimWorld& world() { return clockedWorld->sim(); }
    ClockedWorld& clocked() { return *clockedWorld; }
    RandomSource& random() { return randomSource; }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return sceneObjects; }
    const std::vector<std::unique_ptr<Humanoid>>& getHumanoids() const { return humanoids; }
    const std::vector<std::unique_ptr<NeuralNet>>& getNetworks() const { return networks; }

    // Which figure each humanoid is, counting every one dropped from 1.
    const std::vector<int>& figureNumbers() const { return numbers; }
    // What every figure is asked (its speed and turn rate; each figure's
    // heading is its own), for figures that sense commands.
    const std::optional<Command>& asked() const { return steering; }

  private:
    void moveToFreeSpot(Humanoid& figure);
    void controlFigures();
    void afterStep();
    void turnHeadings();
    void removeRunaways();
    void followStandingFigures();

    RandomSource randomSource;
    LabFigures figures;
    std::ostream& notices;
    std::vector<int> numbers;
    int dropped = 0;
    // In the run's world: where the view looks, and the simulated time it
    // was last moved at.
    std::array<dReal, 3> focus{0, 0, 0};
    double followedAt = 0;
    // What figures that sense commands are asked now (the heading aside);
    // none for figures that sense none.
    std::optional<Command> steering;
    // The simulated time the headings asked for were last turned at.
    double turnedAt = 0;
    std::unique_ptr<ClockedWorld> clockedWorld;
    std::vector<std::unique_ptr<SceneObject>> sceneObjects;  // the ground slab
    // A humanoid borrows its network; the networks list owns them, so the two
    // are torn down separately, humanoids first.
    std::vector<std::unique_ptr<Humanoid>> humanoids;
    std::vector<std::unique_ptr<NeuralNet>> networks;
};

}  // namespace gaitlab
