/*
 * Turns the JSON block of a body's file into one optional value per run setting, in the order of
 * runSettingRows(). The rows drive each stage: first they yield the names the block may hold, then
 * a value that needs another is held against it, and last the values are read as their rows say.
 * Nothing is settled here; settleRun() weighs the result against the command line.
 */
#include "evolve/run_recipe.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "evolve/run_setting_rows.h"
#include "humanoid/body_file.h"

namespace gaitlab {

GivenSettings readRecipe(const BodyChoice& body) {
    using S = RunSettings;
    const SettingRows<S>& rows = runSettingRows();
    // The index into given is the index of the row, so the result lines up with a command line's
    // values. A body with no recipe gets it back with every entry empty.
    GivenSettings given(rows.size());
    const std::string& text = body.definition->evolution;
    if (text.empty()) return given;
    // The body reader kept the block as the JSON object it read.
    const nlohmann::json recipe = nlohmann::json::parse(text);
    // A recipe the tool cannot follow is the body file's fault.
    const JsonFaults faults{body.name + ": ",
                            [](const std::string& line) { throw BodyFileError(line); }};
    const JsonField evolution(recipe, "evolution", faults);
    // A key "block.field" is a field of a block of the recipe's own (the
    // commands').
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::string>> blocks;
    for (const SettingRow<S>& r : rows) {
        if (r.recipeFlag) keys.emplace_back(r.recipeFlag);
        if (!r.recipeKey) continue;
        const std::string key = r.recipeKey;
        const std::size_t dot = key.find('.');
        if (dot == std::string::npos) {
            keys.push_back(key);
        } else {
            // The block's own name goes in once. The test has to come before the next line, whose
            // operator[] creates the very entry it looks for.
            if (!blocks.count(key.substr(0, dot))) keys.push_back(key.substr(0, dot));
            blocks[key.substr(0, dot)].push_back(key.substr(dot + 1));
        }
    }
    evolution.only(keys);
    for (const auto& [name, fields] : blocks) {
        if (!evolution.has(name.c_str())) continue;
        const JsonField block = evolution.at(name.c_str());
        if (!block.json().is_object()) block.fail("expected an object");
        block.only(fields);
    }
    // Follows a key to its field, one level down when it has a dot, and is empty if the block or
    // the field is absent.
    const auto fieldOf = [&evolution](const char* recipeKey) -> std::optional<JsonField> {
        const std::string key = recipeKey;
        const std::size_t dot = key.find('.');
        if (dot == std::string::npos) {
            if (!evolution.has(recipeKey)) return std::nullopt;
            return evolution.at(recipeKey);
        }
        const std::string block = key.substr(0, dot), field = key.substr(dot + 1);
        if (!evolution.has(block.c_str())) return std::nullopt;
        const JsonField of = evolution.at(block.c_str());
        if (!of.has(field.c_str())) return std::nullopt;
        return of.at(field.c_str());
    };
    const auto gives = [&fieldOf](const Setting& r) {
        return r.recipeKey && fieldOf(r.recipeKey).has_value();
    };
    // Presence is what counts here, not the value: trainPushLeast without trainPush fails, while a
    // trainPush of 0 passes and is left to settleRun(). One of need.settings is enough.
    for (const SettingRow<S>& r : rows) {
        if (!gives(r)) continue;
        for (const Requirement& need : r.needs) {
            if (!need.recipeVerb) continue;
            if (std::none_of(need.settings.begin(), need.settings.end(),
                             [&](const char* option) { return gives(settingRow(rows, option)); })) {
                fieldOf(r.recipeKey)
                    ->fail(std::string(need.recipeVerb) + " nothing without " +
                           nameIn(settingRow(rows, need.settings.front()), SettingPlace::Recipe));
            }
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingRow<S>& r = rows[i];
        if (r.recipeFlag && evolution.has(r.recipeFlag)) {
            const bool said = evolution.at(r.recipeFlag).truth();
            // Giving both fails even when the flag is false. Alone, a true flag fills in the row's
            // word, and a false one leaves the entry empty, as if unsaid.
            if (gives(r)) {
                evolution.at(r.recipeKey)
                    .fail(std::string("says what ") + r.recipeFlag + " says; give one of them");
            }
            if (said) given[i] = r.recipeFlagWord;
        }
        if (gives(r)) {
            given[i] = readValue(r, r.at.get(unsetSettings<S>()), *fieldOf(r.recipeKey),
                                 SettingPlace::Recipe);
        }
    }
    return given;
}

}  // namespace gaitlab
