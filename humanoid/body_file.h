#pragma once

#include <stdexcept>
#include <string>

#include "humanoid/body_definition.h"

namespace gaitlab {

// A body file that is not a body: one line naming the file, the place in it
// (joints[3].axes[1]) and what is wrong there.
class BodyFileError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Reads and checks a body file's text; `fileName` only names it in errors.
// Every field is checked before anything is built: a body read here builds
// a figure that holds together. Throws BodyFileError.
BodyDefinition parseBody(const std::string& text, const std::string& fileName);

}  // namespace gaitlab
