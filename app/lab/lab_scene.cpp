#include "app/lab/lab_scene.h"

#include "app/scene_setup.h"

namespace gaitlab {

namespace {
constexpr float kHumanoidScale = 1.3f;
constexpr int kHiddenSpec[] = {1, 5};  // one hidden layer of five
constexpr int kActivation = 0;         // bipolar sigmoid
}  // namespace

LabCommand labCommandForKey(unsigned char key) {
    switch (key) {
        case 'h':
            return LabCommand::SpawnHumanoid;
        case 'q':
            return LabCommand::Quit;
        default:
            return LabCommand::None;
    }
}

LabScene::LabScene(TimeSources time)
    : simWorld(std::make_unique<SimWorld>(kLabWorld, std::move(time))) {
    sceneObjects.push_back(makeGroundSlab(*simWorld));
}

LabScene::~LabScene() { teardown(); }

Humanoid& LabScene::spawnHumanoid() {
    // The figure draws its four placement values before the network draws its weights.
    auto humanoid =
        std::make_unique<Humanoid>(simWorld->getWorld(), simWorld->getSpace(), kHumanoidScale);
    auto network = std::make_unique<NeuralNet>(NetVariant::Lab, kHumanoidInputs, kHiddenSpec,
                                               kHumanoidOutputs, kActivation);
    humanoid->setNetwork(network.get());
    humanoids.push_back(std::move(humanoid));
    networks.push_back(std::move(network));
    return *humanoids.back();
}

bool LabScene::idle() {
    // Torques applied here act in the world step that follows.
    for (auto& humanoid : humanoids) humanoid->controlStep();
    return simWorld->stepWorld();
}

void LabScene::draw() {
    for (auto& object : sceneObjects) object->draw();
    for (auto& humanoid : humanoids) humanoid->draw();
}

void LabScene::teardown() {
    // Every object holds handles in the world and space, so all of them go
    // before the world does.
    while (!sceneObjects.empty()) sceneObjects.pop_back();
    while (!humanoids.empty()) humanoids.pop_back();
    while (!networks.empty()) networks.pop_back();
    simWorld.reset();
}

}  // namespace gaitlab
