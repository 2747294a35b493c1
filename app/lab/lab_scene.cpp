#include "app/lab/lab_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/lab/free_spot.h"
#include "app/scene_setup.h"
#include "app/steer_keys.h"
#include "app/watch/ground.h"
#include "episode/episode_start.h"
#include "physics/engine_errors.h"

namespace gaitlab {

namespace {

// A figure whose torso stands at least this share of its built height over
// the ground still stands, as an episode's upright band has it; the view
// follows those.
constexpr double kStandingShare = 0.7;
// How long the view takes to come most of the way to where the standing
// figures are: a figure falling or dropped moves it, but not in one jump.
constexpr double kFollowSeconds = 0.5;

Footprint footprintOf(const Humanoid& figure) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Footprint f{inf, inf, -inf, -inf};
    for (SceneObject* part : figure.segments()) {
        dReal box[6];  // min x, max x, min y, max y, min z, max z
        dGeomGetAABB(part->getGeom(), box);
        f = Footprint{std::min(f.minX, double{box[0]}), std::min(f.minZ, double{box[4]}),
                      std::max(f.maxX, double{box[1]}), std::max(f.maxZ, double{box[5]})};
    }
    return f;
}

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

LabScene::LabScene(std::optional<StepClock> clock, const WorldSettings& world, LabFigures figures,
                   SlabKind slab, std::ostream& notices)
    : figures(std::move(figures)),
      notices(notices),
      steering(this->figures.steering),
      clockedWorld(std::make_unique<ClockedWorld>(world, std::move(clock))) {
    if (this->figures.world == LabWorld::Run) {
        // The episodes' ground, owned by the space: a walker walks on for as
        // long as it keeps its feet, with no edge to fall off.
        dCreatePlane(clockedWorld->sim().getSpace(), 0, 1, 0, kGroundHeight);
        return;
    }
    sceneObjects.push_back(makeGroundSlab(clockedWorld->sim(), slab));
}

LabScene::~LabScene() { teardown(); }

Humanoid& LabScene::spawnHumanoid() {
    if (figures.world == LabWorld::Run) {
        // The figure's start is an episode's, so its network meets the pose
        // and velocities it met in every episode; only the spot is the lab's.
        const StartKey key{figures.runSeed, kHeldOutGeneration, dropped};
        EpisodeStart start(*figures.program.body, key);
        RandomSource unused;  // evolved networks build no offspring
        auto network =
            std::make_unique<NeuralNet>(figures.program.network, *figures.weights, unused);
        auto figure = std::make_unique<Humanoid>(world(), figures.program.body, start.placement(),
                                                 network.get());
        // Nothing collides until the next step, so the figure may be built
        // where another stands and moved before then.
        moveToFreeSpot(*figure);
        start.shake(*figure);
        humanoids.push_back(std::move(figure));
        networks.push_back(std::move(network));
        numbers.push_back(++dropped);
        return *humanoids.back();
    }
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

void LabScene::turnHeadings() {
    const double now = world().simulatedSeconds();
    const double dt = now - turnedAt;
    turnedAt = now;
    if (!steering) return;
    for (auto& figure : humanoids) {
        Command command = figure->command();
        command.heading += command.turnRate * dt;
        figure->setCommand(command);
    }
}

void LabScene::afterStep() {
    turnHeadings();
    followStandingFigures();
}

void LabScene::moveToFreeSpot(Humanoid& figure) {
    const Vec3d torso = figure.getTorso().getPosition();
    Footprint shape = footprintOf(figure);
    shape = Footprint{shape.minX - torso.x, shape.minZ - torso.z, shape.maxX - torso.x,
                      shape.maxZ - torso.z};
    std::vector<Footprint> taken;
    taken.reserve(humanoids.size());
    for (const auto& other : humanoids) taken.push_back(footprintOf(*other));
    // Where the view looks, so that a new figure lands in sight.
    const GroundSpot spot =
        freeSpot(shape, taken, GroundSpot{std::round(focus[0]), std::round(focus[2])});
    figure.setPosition({spot.x, torso.y, spot.z});
}

void LabScene::controlFigures() {
    // Every figure is driven here and nowhere else, so that whatever all of
    // them are told reaches each one's senses in one place. Torques applied
    // here act in the world step that follows.
    for (auto& humanoid : humanoids) {
        if (steering) {
            // One speed and turn rate for all; each figure's heading asked
            // for is its own, from +z, where it faced when dropped, as in
            // every episode.
            Command command = humanoid->command();
            command.speed = steering->speed;
            command.turnRate = steering->turnRate;
            humanoid->setCommand(command);
        }
        humanoid->controlStep();
    }
    removeRunaways();
}

void LabScene::followStandingFigures() {
    const double now = world().simulatedSeconds();
    const double dt = now - followedAt;
    followedAt = now;
    if (figures.world != LabWorld::Run) return;
    const double standing = figures.program.body->torsoAboveGround();
    double x = 0, z = 0;
    int count = 0;
    for (const auto& figure : humanoids) {
        const dReal* p = dGeomGetPosition(figure->getTorso().getGeom());
        if (p[1] - kGroundHeight < kStandingShare * standing) continue;
        x += p[0];
        z += p[2];
        ++count;
    }
    // With none standing the view stays where the last one fell.
    if (count == 0) return;
    const double share = std::min(1.0, dt / kFollowSeconds);
    focus[0] += static_cast<dReal>((x / count - focus[0]) * share);
    focus[2] += static_cast<dReal>((z / count - focus[2]) * share);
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
    return clockedWorld->stepByClock([this] { controlFigures(); }, [this] { afterStep(); });
}

void LabScene::stepFixed(dReal dt) {
    controlFigures();
    world().stepBy(dt);
    afterStep();
}

void LabScene::draw(Renderer& renderer) {
    if (figures.world == LabWorld::Run) drawGround(renderer, focus[0], focus[2]);
    for (auto& object : sceneObjects) object->draw(renderer);
    for (auto& humanoid : humanoids) humanoid->draw(renderer);
}

KeyResult LabScene::key(unsigned char key) {
    if (const std::optional<SteerChange> change = steerChangeForKey(key); change && steering) {
        // Every figure senses it from its next control step on.
        steering = steered(*steering, *change);
        return KeyResult::Handled;
    }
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

std::string LabScene::overlay() const { return steering ? askedText(*steering) : std::string(); }

std::optional<std::array<dReal, 3>> LabScene::cameraFocus() const {
    if (figures.world != LabWorld::Run) return std::nullopt;
    return focus;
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
