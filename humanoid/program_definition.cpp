#include "humanoid/program_definition.h"

#include "humanoid/body_library.h"

namespace gaitlab {

NetDefinition networkFor(const NetRow& row, const BodyDefinition& body) {
    return NetDefinition{{body.inputCount(), row.hidden, body.outputCount()},
                         row.activation,
                         row.weightRule,
                         row.buildsOffspring};
}

namespace {

ProgramDefinition program(const char* bodyName, const WorldSettings& world, Placing placing,
                          Vec3d spot, const NetRow& net, const ViewSettings& view) {
    auto body = std::make_shared<const BodyDefinition>(
        withControl(*builtInBody(bodyName), ControlMode::Torque));
    return ProgramDefinition{withBodyPhysics(world, *body), body, placing, spot,
                             networkFor(net, *body),        view};
}

}  // namespace

const ProgramDefinition& labProgram() {
    static const ProgramDefinition lab =
        program("lab", kLabWorld, Placing::RandomDrop, {0.0, 10.0, 0.0}, kLabNetRow, kLabView);
    return lab;
}

const ProgramDefinition& benchProgram() {
    static const ProgramDefinition bench = program("bench", kBenchWorld, Placing::FixedSpot,
                                                   {0.0, 3.5, 0.0}, kBenchNetRow, kBenchView);
    return bench;
}

Placement placementFor(const ProgramDefinition& program, RandomSource& random) {
    if (program.placing == Placing::FixedSpot) return Placement{program.spot, {0, 0, 0}};
    const int x = random.next() % 20 - 10;
    const int z = random.next() % 20 - 10;
    const int fz = random.next() % 2000 - 1000;
    const int fx = random.next() % 2000 - 1000;
    return Placement{{static_cast<double>(x), program.spot.y, static_cast<double>(z)},
                     {static_cast<double>(fx), 0, static_cast<double>(fz)}};
}

}  // namespace gaitlab
