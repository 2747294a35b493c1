#pragma once

#include <string>

#include "io/file_handle.h"

namespace gaitlab {

// Opens `path` for reading, refusing anything but a regular file: a
// directory, a FIFO or a device. Opening never blocks, not even on a FIFO
// without a writer. Throws FileError: "cannot open PATH: <strerror>" or
// "cannot read PATH: not a regular file".
File openRegularFile(const std::string& path);

}  // namespace gaitlab
