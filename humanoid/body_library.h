#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "humanoid/body_definition.h"

namespace gaitlab {

// A body file built into the programs (bodies/NAME.json at build time).
struct EmbeddedBody {
    const char* name;
    std::string_view text;
};
const std::vector<EmbeddedBody>& embeddedBodies();

// The built-in bodies' names, in build order.
std::vector<std::string> builtInBodyNames();
// A built-in body, read once per process. Throws std::invalid_argument for
// a name that is none.
std::shared_ptr<const BodyDefinition> builtInBody(const std::string& name);

// Whether a command line's word for a body names a file (it holds a / or
// ends in .json) rather than a built-in body.
bool namesBodyFile(const std::string& nameOrPath);
// "" for a built-in body's name or a file's path, else why the word names no
// body, in one line.
std::string unknownBodyProblem(const std::string& nameOrPath);

// A body as a command line names it: a built-in name, or the path of a body
// file of at most kMaxBodyFileBytes (humanoid/body_bounds.h). Throws
// BodyFileError for a file that is not a body, FileError for one that cannot
// be read or is larger, and std::invalid_argument for an unknown name.
std::shared_ptr<const BodyDefinition> loadBody(const std::string& nameOrPath);

// A body from the text a run recorded, checked as a file is; `where` names
// the record in errors.
std::shared_ptr<const BodyDefinition> bodyFromText(const std::string& text,
                                                   const std::string& where);

}  // namespace gaitlab
