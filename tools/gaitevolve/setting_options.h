#pragma once

#include <CLI/CLI.hpp>
#include <memory>

#include "episode/setting_row.h"
#include "evolve/evolution.h"
#include "evolve/run_recipe.h"

namespace gaitlab {

// The title --help shows a group under.
const char* groupTitle(SettingGroup group);

// An option for each row of runSettingRows() in `group`, checked as its row
// bounds it and helped as its row says; a value given lands in `given`,
// which holds one entry per row already and must not grow, since the
// options keep where theirs is.
void addSettingOptions(CLI::App& command, SettingGroup group, GivenSettings& given);

// The help of a command whose options are in groups: --help lists the
// groups a user sets up front, --help-all every group.
std::shared_ptr<CLI::Formatter> groupedHelp();

}  // namespace gaitlab
