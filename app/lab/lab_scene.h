#pragma once

#include <memory>
#include <vector>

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

    // One idle cycle's simulation; returns whether the world stepped.
    bool idle();
    // Draws every registered object in creation order.
    void draw();
    // Destroys the registered objects newest first, then the world.
    void teardown();

    SimWorld& world() { return *simWorld; }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return sceneObjects; }

private:
    std::unique_ptr<SimWorld> simWorld;
    std::vector<std::unique_ptr<SceneObject>> sceneObjects;
};

}  // namespace gaitlab
