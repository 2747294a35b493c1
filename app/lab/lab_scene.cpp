#include "app/lab/lab_scene.h"

#include "app/scene_setup.h"

namespace gaitlab {

LabCommand labCommandForKey(unsigned char key) {
    switch (key) {
        case 'h': return LabCommand::SpawnHumanoid;
        case 'q': return LabCommand::Quit;
        default: return LabCommand::None;
    }
}

LabScene::LabScene(TimeSources time) : simWorld(std::make_unique<SimWorld>(kLabWorld, std::move(time))) {
    sceneObjects.push_back(makeGroundSlab(*simWorld));
}

LabScene::~LabScene() { teardown(); }

bool LabScene::idle() { return simWorld->stepWorld(); }

void LabScene::draw() {
    for (auto& object : sceneObjects) object->draw();
}

void LabScene::teardown() {
    // Every object holds handles in the world and space, so all of them go
    // before the world does.
    while (!sceneObjects.empty()) sceneObjects.pop_back();
    simWorld.reset();
}

}  // namespace gaitlab
