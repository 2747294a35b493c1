#pragma once

#include <memory>
#include <vector>

#include "brain/neuralnet.h"
#include "humanoid/odehuman.h"
#include "physics/sim_world.h"
#include "scene/scene_object.h"

namespace gaitlab {

// What the lab program's keys do; anything else does nothing. Case-sensitive.
enum class LabCommand { None, SpawnHumanoid, Quit };
LabCommand labCommandForKey(unsigned char key);

// The lab program's world and registries, apart from the window, so that the
// cycles can be driven and checked without a display.
class LabScene {
  public:
    // Creates the world (which prints the timer line) and the ground slab.
    explicit LabScene(TimeSources time = {});
    ~LabScene();
    LabScene(const LabScene&) = delete;
    LabScene& operator=(const LabScene&) = delete;

    // Adds a humanoid at a random spot with a new random network of its own.
    Humanoid& spawnHumanoid();
    // One idle cycle's simulation: every humanoid's control step, oldest
    // first, then the world step. Returns whether the world stepped.
    bool idle();
    // Draws the scene objects, then the humanoids, each in creation order.
    void draw();
    // Destroys the scene objects, the humanoids, then the networks, each
    // newest first, then the world.
    void teardown();

    SimWorld& world() { return *simWorld; }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return sceneObjects; }
    const std::vector<std::unique_ptr<Humanoid>>& getHumanoids() const { return humanoids; }
    const std::vector<std::unique_ptr<NeuralNet>>& getNetworks() const { return networks; }

  private:
    std::unique_ptr<SimWorld> simWorld;
    std::vector<std::unique_ptr<SceneObject>> sceneObjects;  // the ground slab
    // A humanoid borrows its network; the networks list owns them, so the two
    // are torn down separately, humanoids first.
    std::vector<std::unique_ptr<Humanoid>> humanoids;
    std::vector<std::unique_ptr<NeuralNet>> networks;
};

}  // namespace gaitlab
