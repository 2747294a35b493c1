/*
 * Turns an errno value into a FileError, returned for the caller to throw.
 */
#include "io/file_error.h"

#include <cstring>

namespace gaitlab {

FileError fileError(const std::string& action, const std::string& path, int error) {
    return FileError(action + " " + path + ": " + std::strerror(error));
}

}  // namespace gaitlab
