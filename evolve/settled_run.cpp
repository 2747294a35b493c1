/*
 * Settles each setting of a run from the command line, the body's recipe or its default, in that
 * order of preference, and records which one it was. A first pass fills in the values, so that the
 * second can judge each against the others. There a command line's value that cannot stand is
 * refused, while one from elsewhere falls back to unset.
 */
#include "evolve/settled_run.h"

#include <string>

#include "evolve/run_setting_rows.h"

namespace gaitlab {

SettledRun settleRun(RunSettings run, const GivenSettings& given) {
    using S = RunSettings;
    const SettingRows<S>& rows = runSettingRows();
    // Read before the next line moves run away, body and all.
    const GivenSettings recipe = readRecipe(run.episode.body);
    SettledRun settled{std::move(run), std::vector<SettingSource>(rows.size())};
    S& s = settled.settings;
    const auto givenOf = [&](const char* option) {
        return given[static_cast<std::size_t>(&settingRow(rows, option) - rows.data())].has_value();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingRow<S>& r = rows[i];
        if (given[i]) {
            r.at.set(s, *given[i]);
            settled.sources[i] = SettingSource::CommandLine;
        } else if (recipe[i] && !(r.recipeTogether && givenOf(r.recipeTogether))) {
            // With --train-seconds on the command line, the recipe's trainSecondsGenerations is
            // passed over and its default stands.
            r.at.set(s, *recipe[i]);
            settled.sources[i] = SettingSource::Recipe;
        } else {
            r.at.set(s, r.byDefault);
            settled.sources[i] = SettingSource::Default;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingRow<S>& r = rows[i];
        const SettingSource from = settled.sources[i];
        std::string problem;
        for (const Requirement& need : r.needs) {
            if (need.recipeOnly && from != SettingSource::Recipe) continue;
            if (binds(need, r, s) && !meets(need, rows, s)) {
                problem = wanting(need, rows, SettingPlace::CommandLine);
                break;
            }
        }
        if (problem.empty() && r.check) {
            problem = r.check(s, from == SettingSource::Recipe ? SettingPlace::Recipe
                                                               : SettingPlace::CommandLine);
        }
        if (problem.empty()) continue;
        if (from == SettingSource::CommandLine) {
            // At its unset value it asks for nothing, and stays as given.
            if (r.unsetIsOff && isUnset(r, s)) continue;
            throw SettingRefused(std::string(r.option) + ": " + problem);
        }
        // Later rows see the value already gone, so what needs it falls away in turn: a
        // trainSeconds dropped here takes the recipe's trainRamp with it.
        r.at.set(s, r.at.get(unsetSettings<S>()));
        settled.sources[i] = SettingSource::Default;
    }
    return settled;
}

}  // namespace gaitlab
