#include "app/bench/bench_scene.h"

#include "app/scene_setup.h"
#include "physics/engine_errors.h"

namespace gaitlab {

namespace {
constexpr float kBoxLengths[3] = {2.0f, 5.0f, 3.0f};
constexpr dReal kKickForce = 14715;  // upward, for one step
}  // namespace

BenchCommand benchCommandForKey(unsigned char key) {
    switch (key) {
        case ' ':
            return BenchCommand::SpawnHumanoid;
        case 'b':
            return BenchCommand::SpawnBox;
        case 'f':
            return BenchCommand::Kick;
        case 'q':
            return BenchCommand::Quit;
        default:
            return BenchCommand::None;
    }
}

BenchScene::BenchScene(std::optional<StepClock> clock, const WorldSettings& world, SlabKind slab,
                       std::ostream& notices)
    : clockedWorld(std::make_unique<ClockedWorld>(world, std::move(clock))), notices(notices) {
    sceneObjects.push_back(makeGroundSlab(clockedWorld->sim(), slab));
    names.emplace_back();
}

BenchScene::~BenchScene() {
    currentObject = nullptr;
    drivenHumanoid = nullptr;
    // Every object holds handles in the world, so all of them go first.
    while (!sceneObjects.empty()) sceneObjects.pop_back();
    noteEngineMessages(notices, "gaitbench", clockedWorld->sim());
    clockedWorld.reset();
}

Humanoid& BenchScene::spawnHumanoid() {
    // Every figure stands on the same spot, so a second one is built into
    // whatever is left of the first there.
    const ProgramDefinition& program = benchProgram();
    const Placement placement = placementFor(program, randomSource);
    auto humanoid = std::make_unique<Humanoid>(world(), program.body, placement, nullptr);
    humanoid->setNetwork(std::make_unique<NeuralNet>(program.network, randomSource));
    Humanoid& added = *humanoid;
    currentObject = &added;
    drivenHumanoid = &added;
    sceneObjects.push_back(std::move(humanoid));
    names.push_back("humanoid " + std::to_string(++humanoidsMade));
    return added;
}

BoxBody& BenchScene::spawnBox() {
    auto box = std::make_unique<BoxBody>(world().getWorld(), world().getSpace(), kBoxLengths[0],
                                         kBoxLengths[1], kBoxLengths[2]);
    BoxBody& added = *box;
    currentObject = &added;
    sceneObjects.push_back(std::move(box));
    names.push_back("box " + std::to_string(++boxesMade));
    return added;
}

bool BenchScene::kick() {
    if (!currentObject) return false;
    dBodyID body = currentObject->getBody();
    // A resting body is disabled and would ignore the force; wake it first.
    // A figure's other segments wake through their joints at the next step.
    dBodyEnable(body);
    dBodyAddForce(body, 0, kKickForce, 0);
    return true;
}

void BenchScene::driveNewest() {
    // The torques act in the next cycle's world step.
    if (drivenHumanoid) drivenHumanoid->controlStep();
}

void BenchScene::removeRunaways() {
    for (std::size_t i = 1; i < sceneObjects.size();) {
        SceneObject* object = sceneObjects[i].get();
        std::optional<std::string> reason;
        if (auto* figure = dynamic_cast<Humanoid*>(object)) {
            for (SceneObject* part : figure->segments()) {
                if ((reason = runawayReason(part->getBody()))) break;
            }
        } else if (object->getBody()) {
            reason = runawayReason(object->getBody());
        }
        if (!reason) {
            ++i;
            continue;
        }
        notices << "gaitbench: " << names[i] << " taken out of the world: "
                << (dynamic_cast<Humanoid*>(object) ? "a segment " : "it ") << *reason
                << ", which the engine would soon fail on" << std::endl;
        if (currentObject == object) currentObject = nullptr;
        if (drivenHumanoid == object) drivenHumanoid = nullptr;
        sceneObjects.erase(sceneObjects.begin() + static_cast<long>(i));
        names.erase(names.begin() + static_cast<long>(i));
    }
}

bool BenchScene::stepByClock() {
    // The driven figure's control step runs whether or not the world stepped.
    return clockedWorld->stepByClock([this] { removeRunaways(); }, [this] { driveNewest(); });
}

void BenchScene::stepFixed(dReal dt) {
    removeRunaways();
    world().stepBy(dt);
    driveNewest();
}

void BenchScene::draw(Renderer& renderer) {
    for (auto& object : sceneObjects) object->draw(renderer);
}

KeyResult BenchScene::key(unsigned char key) {
    switch (benchCommandForKey(key)) {
        case BenchCommand::SpawnHumanoid:
            spawnHumanoid();
            return KeyResult::Handled;
        case BenchCommand::SpawnBox:
            spawnBox();
            return KeyResult::Handled;
        case BenchCommand::Kick:
            kick();
            return KeyResult::Handled;
        case BenchCommand::Quit:
            return KeyResult::Quit;
        case BenchCommand::None:
            break;
    }
    return KeyResult::Ignored;
}

}  // namespace gaitlab
