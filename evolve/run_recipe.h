#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "episode/bodies.h"

namespace gaitlab {

// Each run setting's value as one place gives it (a command line, a body's
// recipe): one per row of runSettingRows(), empty where it says nothing.
using GivenSettings = std::vector<std::optional<nlohmann::json>>;

// What a body's recipe gives (its file's `evolution` block, docs/bodies.md):
// every field checked, as its row says, before anything is built. Throws
// BodyFileError, one line naming the body file and the field.
GivenSettings readRecipe(const BodyChoice& body);

}  // namespace gaitlab
