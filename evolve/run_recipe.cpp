#include "evolve/run_recipe.h"

#include <algorithm>
#include <string>

#include "evolve/run_setting_rows.h"
#include "humanoid/body_file.h"

namespace gaitlab {

GivenSettings readRecipe(const BodyChoice& body) {
    using S = RunSettings;
    const SettingRows<S>& rows = runSettingRows();
    GivenSettings given(rows.size());
    const std::string& text = body.definition->evolution;
    if (text.empty()) return given;
    // The body reader kept the block as the JSON object it read.
    const nlohmann::json recipe = nlohmann::json::parse(text);
    // A recipe the tool cannot follow is the body file's fault.
    const JsonFaults faults{body.name + ": ",
                            [](const std::string& line) { throw BodyFileError(line); }};
    const JsonField evolution(recipe, "evolution", faults);
    std::vector<std::string> keys;
    for (const SettingRow<S>& r : rows) {
        if (r.recipeKey) keys.emplace_back(r.recipeKey);
        if (r.recipeFlag) keys.emplace_back(r.recipeFlag);
    }
    evolution.only(keys);
    const auto gives = [&evolution](const Setting& r) {
        return r.recipeKey && evolution.has(r.recipeKey);
    };
    for (const SettingRow<S>& r : rows) {
        if (!gives(r)) continue;
        for (const Requirement& need : r.needs) {
            if (!need.recipeVerb) continue;
            if (std::none_of(need.settings.begin(), need.settings.end(),
                             [&](const char* option) { return gives(settingRow(rows, option)); })) {
                evolution.at(r.recipeKey)
                    .fail(std::string(need.recipeVerb) + " nothing without " +
                          nameIn(settingRow(rows, need.settings.front()), SettingPlace::Recipe));
            }
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingRow<S>& r = rows[i];
        if (r.recipeFlag && evolution.has(r.recipeFlag)) {
            const bool said = evolution.at(r.recipeFlag).truth();
            if (gives(r)) {
                evolution.at(r.recipeKey)
                    .fail(std::string("says what ") + r.recipeFlag + " says; give one of them");
            }
            if (said) given[i] = r.recipeFlagWord;
        }
        if (gives(r)) {
            given[i] = readValue(r, r.at.get(unsetSettings<S>()), evolution.at(r.recipeKey),
                                 SettingPlace::Recipe);
        }
    }
    return given;
}

}  // namespace gaitlab
