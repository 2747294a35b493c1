#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "io/record.h"
#include "optim/cmaes_state.h"

namespace gaitlab {

// A CMA-ES state as a record (io/record.h) that reads back bit for bit:
// every field as the state holds it, C as its upper triangle. Format 1 was
// a text of hexadecimal floats.
inline constexpr RecordKind kCmaesStateRecord{"cmaes-state", 2, "gaitlab-cmaes-state"};

// A state file: a framed record.
std::string cmaesStateRecord(const CmaesState& state);
// Without the frame, for a record that holds it (a checkpoint).
std::string nestedCmaesState(const CmaesState& state);

// Throws RecordError if the stream cannot be written.
void writeCmaesState(std::ostream& out, const CmaesState& state);

// Reads a whole stream. Throws RecordError, and builds nothing, for bytes
// that are not a state file, have another version, are truncated or
// damaged, or describe a state no run could be in (validateCmaesState).
CmaesState readCmaesState(std::istream& in);
CmaesState parseCmaesState(std::string_view bytes);
CmaesState parseNestedCmaesState(std::string_view bytes);

}  // namespace gaitlab
