#pragma once

#include <cstdio>
#include <string>

#include "app/image.h"

namespace gaitlab {

// Writes the picture as a PNG to an open file. Throws FileError naming
// `path` when libpng fails (a full disk, a write error).
void writePng(std::FILE* file, const RgbImage& image, const std::string& path);

// Saves the picture as <directory>/<prefix>-0001.png (an empty directory
// is the working directory), or the first number
// from there up whose file does not exist yet; an existing file is never
// opened for writing (created exclusively, so a file that appears meanwhile
// is skipped too). Returns the path written; throws FileError with one line
// saying why not, and a half-written file is removed.
std::string saveNewPng(const RgbImage& image, const std::string& directory,
                       const std::string& prefix);

}  // namespace gaitlab
