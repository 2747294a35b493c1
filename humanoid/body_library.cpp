/*
 * Turns a word or a text into a checked, read-only body definition held by shared pointer. A word
 * shaped like a file path is read from disk anew on each call, while a built-in name is parsed
 * once and then served from a map. Both routes, and recorded text, go through parseBody, so the
 * same checks apply to each.
 */
#include "humanoid/body_library.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "humanoid/body_bounds.h"
#include "humanoid/body_file.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

// Leaves a comma after the last name too, because the caller's sentence goes on: "a, b, or a body
// file".
std::string knownNames() {
    std::string names;
    for (const std::string& name : builtInBodyNames()) names += name + ", ";
    return names;
}

}  // namespace

std::vector<std::string> builtInBodyNames() {
    std::vector<std::string> names;
    for (const EmbeddedBody& body : embeddedBodies()) names.emplace_back(body.name);
    return names;
}

std::shared_ptr<const BodyDefinition> builtInBody(const std::string& name) {
    // Read on first use; a figure built per episode must not parse its body.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const BodyDefinition>> read;
    // Held through the parse, so threads asking at once parse a body only once. A parse that
    // throws stores nothing, and the next call tries again.
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto found = read.find(name); found != read.end()) return found->second;
    for (const EmbeddedBody& body : embeddedBodies()) {
        if (name == body.name) {
            auto definition = std::make_shared<const BodyDefinition>(
                parseBody(std::string(body.text), "bodies/" + name + ".json"));
            read.emplace(name, definition);
            return definition;
        }
    }
    throw std::invalid_argument(unknownBodyProblem(name));
}

bool namesBodyFile(const std::string& nameOrPath) {
    // The size test keeps size() - 5 from wrapping on short words; a bare ".json" is no file.
    return nameOrPath.find('/') != std::string::npos ||
           (nameOrPath.size() > 5 && nameOrPath.compare(nameOrPath.size() - 5, 5, ".json") == 0);
}

std::string unknownBodyProblem(const std::string& nameOrPath) {
    // Judges only the word's shape; whether the file exists shows when loadBody reads it.
    if (namesBodyFile(nameOrPath)) return "";
    for (const EmbeddedBody& body : embeddedBodies()) {
        if (nameOrPath == body.name) return "";
    }
    return "unknown body '" + nameOrPath + "' (" + knownNames() + "or a body file ending in .json)";
}

std::shared_ptr<const BodyDefinition> loadBody(const std::string& nameOrPath) {
    if (!namesBodyFile(nameOrPath)) return builtInBody(nameOrPath);
    // Capped like every other input: a body file is read whole before any
    // of it is checked.
    return std::make_shared<const BodyDefinition>(
        parseBody(readRegularFile(nameOrPath, kMaxBodyFileBytes), nameOrPath));
}

std::shared_ptr<const BodyDefinition> bodyFromText(const std::string& text,
                                                   const std::string& where) {
    return std::make_shared<const BodyDefinition>(parseBody(text, where));
}

}  // namespace gaitlab
