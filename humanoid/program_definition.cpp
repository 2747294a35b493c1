/*
 * Assembles the two built-in programs from short rows and decides where a new figure starts. A row
 * names a body, which is switched to torque control before the world's physics and the network's
 * input and output counts are taken from it, so that all of them come from the same definition.
 * The finished programs are shared by reference, and placementFor reads just their placing and
 * spot.
 */
#include "humanoid/program_definition.h"

#include "humanoid/body_library.h"

namespace gaitlab {

NetDefinition networkFor(const NetRow& row, const BodyDefinition& body) {
    return NetDefinition{
        .shape = {.inputCount = body.inputCount(),
                  .hiddenSizes = row.hidden,
                  .outputCount = body.outputCount()},
        .activation = row.activation,
        .weightRule = row.weightRule,
        .buildsOffspring = row.buildsOffspring,
    };
}

namespace {

// What a program row names besides its body, whose file holds the program's
// world too: where figures appear, their networks' kind and how the scene is
// looked at.
struct ProgramRow {
    const char* body;
    Placing placing;
    Vec3d spot;
    NetRow net;
    ViewSettings view;
};

ProgramDefinition program(const ProgramRow& row) {
    auto body = std::make_shared<const BodyDefinition>(
        withControl(*builtInBody(row.body), ControlMode::Torque));
    return ProgramDefinition{
        .world = withBodyPhysics(WorldSettings{}, *body),
        .body = body,
        .placing = row.placing,
        .spot = row.spot,
        .network = networkFor(row.net, *body),
        .view = row.view,
    };
}

}  // namespace

const ProgramDefinition& labProgram() {
    // Built on the first call; later calls return the same object.
    static const ProgramDefinition lab = program({
        .body = "lab",
        .placing = Placing::RandomDrop,
        .spot = {.x = 0.0, .y = 10.0, .z = 0.0},
        .net = kLabNetRow,
        .view = kLabView,
    });
    return lab;
}

const ProgramDefinition& benchProgram() {
    static const ProgramDefinition bench = program({
        .body = "bench",
        .placing = Placing::FixedSpot,
        .spot = {.x = 0.0, .y = 3.5, .z = 0.0},
        .net = kBenchNetRow,
        .view = kBenchView,
    });
    return bench;
}

Placement placementFor(const ProgramDefinition& program, RandomSource& random) {
    if (program.placing == Placing::FixedSpot) return Placement{program.spot, {0, 0, 0}};
    // Each draw has its own statement because fz is drawn before fx but listed after it; drawing
    // inside the braces would swap them. A draw of 37 gives 37 % 20 - 10 = 7.
    const int x = random.next() % 20 - 10;
    const int z = random.next() % 20 - 10;
    const int fz = random.next() % 2000 - 1000;
    const int fx = random.next() % 2000 - 1000;
    return Placement{{static_cast<double>(x), program.spot.y, static_cast<double>(z)},
                     {static_cast<double>(fx), 0, static_cast<double>(fz)}};
}

}  // namespace gaitlab
