#pragma once

#include <memory>
#include <vector>

#include "humanoid/odehuman.h"
#include "physics/sim_world.h"
#include "scene/scene_object.h"

namespace gaitlab {

// What the bench program's keys do; anything else does nothing. Case-sensitive.
enum class BenchCommand { None, SpawnHumanoid, SpawnBox, Kick, Quit };
BenchCommand benchCommandForKey(unsigned char key);

// The bench program's world and its one registry, apart from the window.
class BenchScene {
  public:
    // Creates the world (silently) and the ground slab.
    explicit BenchScene(TimeSources time = {});
    // Destroys the objects newest first, then the world. The quit command
    // takes the faster route of quitAndReleaseWorld instead.
    ~BenchScene();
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

    // One idle cycle: the world step, then the driven humanoid's control step.
    // Returns whether the world stepped.
    bool idle();
    void draw();

    // Destroys the world with every object still in it; the objects are not
    // destroyed one by one (the engine's teardown took their bodies and geoms).
    void quitAndReleaseWorld();

    SimWorld& world() { return *simWorld; }
    SceneObject* getCurrentObject() const { return currentObject; }
    Humanoid* getDrivenHumanoid() const { return drivenHumanoid; }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return sceneObjects; }

  private:
    std::unique_ptr<SimWorld> simWorld;
    std::vector<std::unique_ptr<SceneObject>>
        sceneObjects;                      // slab, humanoids, boxes in creation order
    SceneObject* currentObject = nullptr;  // the latest humanoid or box; borrowed
    // The latest humanoid stays driven while a box is the current object, so a
    // box can be dropped on a figure that keeps moving.
    Humanoid* drivenHumanoid = nullptr;
};

}  // namespace gaitlab
