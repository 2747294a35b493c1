#include "app/bench/bench_scene.h"

#include "app/scene_setup.h"
#include "scene/box_body.h"

namespace gaitlab {

namespace {
constexpr float kHumanoidScale = 1.3f;
constexpr int kHiddenSpec[] = {5, 10, 10, 10, 10, 10};  // five hidden layers of ten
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

BenchScene::BenchScene(TimeSources time)
    : simWorld(std::make_unique<SimWorld>(kBenchWorld, std::move(time))) {
    sceneObjects.push_back(makeGroundSlab(*simWorld));
}

BenchScene::~BenchScene() {
    if (!simWorld) return;  // released by the quit command
    currentObject = nullptr;
    drivenHumanoid = nullptr;
    while (!sceneObjects.empty()) sceneObjects.pop_back();
    simWorld.reset();
}

Humanoid& BenchScene::spawnHumanoid() {
    // Every figure stands on the same spot, so a second one is built into
    // whatever is left of the first there.
    auto humanoid = std::make_unique<Humanoid>(simWorld->getWorld(), simWorld->getSpace(),
                                               kHumanoidScale, kHiddenSpec);
    Humanoid& added = *humanoid;
    currentObject = &added;
    drivenHumanoid = &added;
    sceneObjects.push_back(std::move(humanoid));
    return added;
}

BoxBody& BenchScene::spawnBox() {
    auto box = std::make_unique<BoxBody>(simWorld->getWorld(), simWorld->getSpace(), kBoxLengths[0],
                                         kBoxLengths[1], kBoxLengths[2]);
    BoxBody& added = *box;
    currentObject = &added;
    sceneObjects.push_back(std::move(box));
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

bool BenchScene::idle() {
    const bool stepped = simWorld->stepWorld();
    // The torques act in the next cycle's world step.
    if (drivenHumanoid) drivenHumanoid->controlStep();
    return stepped;
}

void BenchScene::draw() {
    for (auto& object : sceneObjects) object->draw();
}

void BenchScene::quitAndReleaseWorld() {
    simWorld.reset();
    currentObject = nullptr;
    drivenHumanoid = nullptr;
    // Their engine handles died with the world; running their destructors
    // now would release them a second time. The process is about to end.
    for (auto& object : sceneObjects) static_cast<void>(object.release());
    sceneObjects.clear();
}

}  // namespace gaitlab
