#pragma once

#include <cstddef>
#include <string>

#include "io/file_handle.h"

namespace gaitlab {

// Opens `path` for reading, refusing anything but a regular file: a
// directory, a FIFO or a device. Opening never blocks, not even on a FIFO
// without a writer. Throws FileError: "cannot open PATH: <strerror>" or
// "cannot read PATH: not a regular file".
File openRegularFile(const std::string& path);

// The whole of a regular file, opened as openRegularFile opens it and
// refused once it holds more than `maxBytes`, before more than that is read:
// a file that grows while it is read (or a link to /dev/zero) costs no more
// memory than the cap. Throws FileError as openRegularFile, "cannot read
// PATH: <strerror>", or "cannot read PATH: more than <cap>".
std::string readRegularFile(const std::string& path, std::size_t maxBytes);

// "512 bytes", "64 KiB", "16 MiB": a cap as a person reads it.
std::string byteCount(std::size_t bytes);

}  // namespace gaitlab
