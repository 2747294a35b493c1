#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clock/clocked_world.h"
#include "app/scene.h"
#include "app/scene_setup.h"
#include "humanoid/humanoid.h"
#include "scene/box_body.h"
#include "scene/scene_object.h"

namespace gaitlab {

// What the bench program's keys do; anything else does nothing. Case-sensitive.
enum class BenchCommand { None, SpawnHumanoid, SpawnBox, Kick, Quit };
BenchCommand benchCommandForKey(unsigned char key);

// The bench program's world, random source and its one registry, apart from
// the window.
class BenchScene : public Scene {
  public:
    // Creates the world and the ground slab; without a clock the world steps
    // only fixed intervals. `world` is the program's world row, or that row
    // with the crowd options, as `slab` is. An object taken out of the world
    // is reported on `notices`, one line each.
    explicit BenchScene(std::optional<StepClock> clock = StepClock(kBenchClock),
                        const WorldSettings& world = benchProgram().world,
                        SlabKind slab = SlabKind::Thin, std::ostream& notices = std::cerr);
    // Destroys the objects newest first, then the world, with one line on
    // the notices stream if the engine's solver ever gave up in it.
    ~BenchScene() override;
    BenchScene(const BenchScene&) = delete;
    BenchScene& operator=(const BenchScene&) = delete;

    // A humanoid with its own five-layer sine network on the fixed spot; it
    // becomes the current object and the driven humanoid.
    Humanoid& spawnHumanoid();
    // A 2 x 5 x 3 box at the origin, resting on the slab; the current object.
    BoxBody& spawnBox();
    // Pushes the current object upward, waking it if it rests. Returns whether
    // there was an object to push.
    bool kick();

    // The world step, then the driven humanoid's control step; with fixed
    // pacing that pair once for every step due. Returns whether the world
    // stepped. Before each step a humanoid or box the engine could not step
    // much longer (runawayReason) is taken out of the world with one line on
    // the notices stream, rather than let the engine end the program.
    bool stepByClock() override;
    void stepFixed(dReal dt) override;
    void draw(Renderer& renderer) override;
    KeyResult key(unsigned char key) override;

    SimWorld& world() { return clockedWorld->sim(); }
    ClockedWorld& clocked() { return *clockedWorld; }
    RandomSource& random() { return randomSource; }
    SceneObject* getCurrentObject() const { return currentObject; }
    Humanoid* getDrivenHumanoid() const { return drivenHumanoid; }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return sceneObjects; }

    // What each object is called in a notice ("humanoid 2", "box 1"),
    // counting each kind from 1; the slab's name is empty.
    const std::vector<std::string>& objectNames() const { return names; }

  private:
    void driveNewest();
    void removeRunaways();

    RandomSource randomSource;
    std::unique_ptr<ClockedWorld> clockedWorld;
    std::ostream& notices;
    // Slab, humanoids, boxes in creation order, and their names.
    std::vector<std::unique_ptr<SceneObject>> sceneObjects;
    std::vector<std::string> names;
    int humanoidsMade = 0;
    int boxesMade = 0;
    SceneObject* currentObject = nullptr;  // the latest humanoid or box; borrowed
    // The latest humanoid stays driven while a box is the current object, so a
    // box can be dropped on a figure that keeps moving.
    Humanoid* drivenHumanoid = nullptr;
};

}  // namespace gaitlab
