#pragma once

#include <stdexcept>
#include <string>

namespace gaitlab {

// A file that cannot be opened, read or written. what() is one line that
// names the path and the reason, e.g. "cannot write x.net: No space left on
// device", ready for a tool to print after its own name.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "<action> <path>: <strerror(error)>"
FileError fileError(const std::string& action, const std::string& path, int error);

}  // namespace gaitlab
