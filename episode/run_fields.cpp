/*
 * Builds on first use the one fault reporter that all callers share.
 */
#include "episode/run_fields.h"

namespace gaitlab {

const JsonFaults& runJsonFaults() {
    static const JsonFaults faults{"", [](const std::string& line) { throw RunFileError(line); },
                                   true};
    return faults;
}

}  // namespace gaitlab
