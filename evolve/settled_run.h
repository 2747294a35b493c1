#pragma once

#include <stdexcept>
#include <vector>

#include "episode/setting_row.h"
#include "evolve/evolution.h"
#include "evolve/run_recipe.h"

namespace gaitlab {

// A new run's settings, and where each came from.
struct SettledRun {
    RunSettings settings;
    std::vector<SettingSource> sources;  // one per row of runSettingRows()
};

// A setting the command line gave that the run cannot take: one line
// naming the option ("--train-pushes: there are no pushes to count without
// --train-push").
class SettingRefused : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The settings of a new run over `run`, whose episode holds the body whose
// recipe is read: each row's value from `given` (the command line), else
// the recipe, else the row's default. Then, in the rows' order, a value
// that lacks what it needs or breaks its row's rule is refused when the
// command line gave it and falls away to its unset value when a recipe or
// a default did. Throws SettingRefused, or BodyFileError for a recipe that
// cannot be one.
SettledRun settleRun(RunSettings run, const GivenSettings& given);

}  // namespace gaitlab
