#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

#include "optim/cmaes_state.h"

namespace gaitlab {

// A CMA-ES state as text that reads back bit for bit. One field per line,
// a name then its values; every double in C's hexadecimal float notation
// (as printf's %a writes it, "inf" for an infinite best cost); C as its upper
// triangle, row by row. The first line names the format and its version; the
// last holds an FNV-1a 64-bit hash of all the bytes before it, so that a
// truncated or damaged file is refused rather than half loaded.

inline constexpr int kCmaesStateVersion = 1;

// A state file that cannot be read: the message is one line.
class CmaesStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string cmaesStateText(const CmaesState& state);

// Throws CmaesStateError if the stream cannot be written.
void writeCmaesState(std::ostream& out, const CmaesState& state);

// Reads a whole stream. Throws CmaesStateError, and builds nothing, for a
// file that is not a state file, has another version, is truncated or
// damaged, or describes a state no run could be in (validateCmaesState).
CmaesState readCmaesState(std::istream& in);
CmaesState parseCmaesState(std::string_view text);

std::uint64_t fnv1a64(std::string_view bytes);

}  // namespace gaitlab
