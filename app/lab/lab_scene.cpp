#include "app/lab/lab_scene.h"

#include "app/scene_setup.h"
#include "physics/engine_errors.h"

namespace gaitlab {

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

LabScene::LabScene(std::optional<StepClock> clock, const WorldSettings& world, LabFigures figures,
                   SlabKind slab, std::ostream& notices)
    : figures(std::move(figures)),
      notices(notices),
      clockedWorld(std::make_unique<ClockedWorld>(world, std::move(clock))) {
    sceneObjects.push_back(makeGroundSlab(clockedWorld->sim(), slab));
}

LabScene::~LabScene() { teardown(); }

Humanoid& LabScene::spawnHumanoid() {
    // The figure's four placement values are drawn before the network's weights.
    const Placement placement = placementFor(figures.program, randomSource);
    auto network = std::make_unique<NeuralNet>(labProgram().network, randomSource);
    if (figures.weights) {
        // The random network is still drawn, so that every figure lands where
        // the same h of a plain run puts it.
        RandomSource unused;
        network = std::make_unique<NeuralNet>(figures.program.network, *figures.weights, unused);
    }
    humanoids.push_back(
        std::make_unique<Humanoid>(world(), figures.program.body, placement, network.get()));
    networks.push_back(std::move(network));
    numbers.push_back(++dropped);
    return *humanoids.back();
}

void LabScene::controlFigures() {
    // Torques applied here act in the world step that follows.
    for (auto& humanoid : humanoids) humanoid->controlStep();
    removeRunaways();
}

void LabScene::removeRunaways() {
    for (std::size_t i = 0; i < humanoids.size();) {
        std::optional<std::string> reason;
        for (SceneObject* part : humanoids[i]->segments()) {
            if ((reason = runawayReason(part->getBody()))) break;
        }
        if (!reason) {
            ++i;
            continue;
        }
        notices << "gaitlab: figure " << numbers[i] << " taken out of the world: a segment "
                << *reason << ", which the engine would soon fail on" << std::endl;
        // The figure borrows its network, so it goes first.
        humanoids.erase(humanoids.begin() + static_cast<long>(i));
        networks.erase(networks.begin() + static_cast<long>(i));
        numbers.erase(numbers.begin() + static_cast<long>(i));
    }
}

bool LabScene::stepByClock() {
    // A dropped interval still runs the control step, as the lab always has;
    // its torques add to those of the next step.
    return clockedWorld->stepByClock([this] { controlFigures(); }, [] {});
}

void LabScene::stepFixed(dReal dt) {
    controlFigures();
    world().stepBy(dt);
}

void LabScene::draw(Renderer& renderer) {
    for (auto& object : sceneObjects) object->draw(renderer);
    for (auto& humanoid : humanoids) humanoid->draw(renderer);
}

KeyResult LabScene::key(unsigned char key) {
    switch (labCommandForKey(key)) {
        case LabCommand::SpawnHumanoid:
            spawnHumanoid();
            return KeyResult::Handled;
        case LabCommand::Quit:
            return KeyResult::Quit;
        case LabCommand::None:
            break;
    }
    return KeyResult::Ignored;
}

void LabScene::teardown() {
    // Every object holds handles in the world and space, so all of them go
    // before the world does.
    while (!sceneObjects.empty()) sceneObjects.pop_back();
    while (!humanoids.empty()) humanoids.pop_back();
    while (!networks.empty()) networks.pop_back();
    if (clockedWorld) noteEngineMessages(notices, "gaitlab", clockedWorld->sim());
    clockedWorld.reset();
}

}  // namespace gaitlab
