#include "app/lab/lab_figures.h"

namespace gaitlab {

ProgramDefinition labProgramFor(Body body, ControlMode control, Sensing sensing) {
    const ProgramDefinition evolved = evolutionBody(body, control, NetKind::Lab, sensing).program;
    ProgramDefinition program = kLabProgram;
    program.figure = evolved.figure;
    program.figure.placing = kLabProgram.figure.placing;
    program.figure.spot = kLabProgram.figure.spot;
    // An evolved network carries no offspring genome and draws nothing.
    program.network = evolved.network;
    return program;
}

}  // namespace gaitlab
