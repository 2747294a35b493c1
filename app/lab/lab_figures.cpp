#include "app/lab/lab_figures.h"

namespace gaitlab {

ProgramDefinition labProgramFor(const BodyChoice& body, ControlMode control,
                                const std::string& senseSet, const std::vector<int>& hidden) {
    ProgramDefinition program = labProgram();
    program.body = drivenBody(body, control, senseSet);
    // An evolved network carries no offspring genome and draws nothing.
    program.network = evolvedNetworkFor(*program.body, NetKind::Lab, hidden);
    return program;
}

}  // namespace gaitlab
