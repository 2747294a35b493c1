/*
 * Turns each simulated step into one CSV row whose columns must keep the order the header sets:
 * start, time, seven per segment, then efforts; beginEpisode has to run before an episode's first
 * step.
 */
#include "episode/trace_writer.h"

#include <cmath>

namespace gaitlab {

void TraceWriter::writeHeader(std::FILE* out, const BodyDefinition& body) {
    std::fprintf(out, "start,time");
    for (const SegmentDefinition& segment : body.segments) {
        for (const char* field : {"x", "y", "z", "qw", "qx", "qy", "qz"}) {
            std::fprintf(out, ",%s_%s", segment.name.c_str(), field);
        }
    }
    // Rows line up only if this count equals the number of efforts afterStep prints.
    for (int i = 0; i < body.outputCount(); ++i) std::fprintf(out, ",torque_%d", i);
    std::fprintf(out, "\n");
}

void TraceWriter::afterStep(double time, const Humanoid& figure) {
    if (figure.definition().sensesCommands()) {
        const Command& c = figure.command();
        // The flag makes an episode's first command appear even when it equals the previous
        // episode's last.
        if (!commandWritten || c.speed != lastCommand.speed || c.turnRate != lastCommand.turnRate) {
            // The row of step k is written at time (k + 1) steps.
            const int step = static_cast<int>(std::lround(time / kStepSeconds)) - 1;
            // At time 0.05 the quotient is about 3, giving step 2; rounding absorbs floating-point
            // error that truncation could turn into 1.
            std::fputs(
                commandLine({.step = step, .speed = c.speed, .turnRate = c.turnRate}).c_str(), out);
            commandWritten = true;
            lastCommand = c;
        }
    }
    std::fprintf(out, "%lld,%.17g", currentStart, time);
    for (const SceneObject* segment : figure.segments()) {
        const dReal* p = dGeomGetPosition(segment->getGeom());
        dQuaternion q;
        // ODE fills q with w first, matching the header's qw, qx, qy, qz.
        dGeomGetQuaternion(segment->getGeom(), q);
        std::fprintf(out, ",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", p[0], p[1], p[2], q[0],
                     q[1], q[2], q[3]);
    }
    for (double torque : figure.channelEfforts()) std::fprintf(out, ",%.17g", torque);
    std::fprintf(out, "\n");
}

}  // namespace gaitlab
