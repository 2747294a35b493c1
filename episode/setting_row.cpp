/*
 * Names, prints and checks a single setting's value from its row's data alone, without knowing the
 * settings struct it ends up in. A value read from JSON enters through readValue, which hands a
 * recipe's to readRecipeValue, with its own rules for numbers and empty words, and checks the rest
 * itself. Both report a bad value through the JsonField, which knows where it stood, and give back
 * plain JSON for the row's setter.
 */
#include "episode/setting_row.h"

#include <algorithm>

namespace gaitlab {

const char* nameIn(const Setting& setting, SettingPlace place) {
    switch (place) {
        case SettingPlace::CommandLine:
            return setting.option;
        case SettingPlace::RunJson:
            return setting.key;
        case SettingPlace::Recipe:
            break;
    }
    // Reached for a recipe alone: a setting without a recipe key of its own goes by its run.json
    // key there.
    return setting.recipeKey ? setting.recipeKey : setting.key;
}

// The value must already suit the setting's kind: a string under a Real setting, for one, makes
// get throw.
std::string shownValue(const Setting& setting, const nlohmann::json& value) {
    switch (setting.kind) {
        case SettingKind::Real:
            return writtenNumber(value.get<double>());
        case SettingKind::Whole:
            return std::to_string(value.get<long long>());
        case SettingKind::Seed:
            return std::to_string(value.get<std::uint64_t>());
        case SettingKind::Flag:
            return value.get<bool>() ? "on" : "off";
        case SettingKind::Choice:
            break;
        case SettingKind::Text:
            if (value.get<std::string>().empty()) return "none";
            break;
    }
    return value.get<std::string>();
}

std::string choiceWords(const Setting& setting) {
    std::string words;
    for (const auto& [word, help] : setting.choices) words += (words.empty() ? "" : ", ") + word;
    return words;
}

namespace {

// One of a choice's words.
std::string readWord(const Setting& setting, const JsonField& field) {
    const std::string word = field.text();
    const bool known = std::any_of(setting.choices.begin(), setting.choices.end(),
                                   [&word](const auto& choice) { return choice.first == word; });
    if (!known) field.fail("unknown '" + word + "' (one of " + choiceWords(setting) + ")");
    return word;
}

// What a recipe asks of a setting that its option would not take.
std::string notTaken(const Setting& setting, double value) {
    // With bounds 0 to 1, a 3 is told only that it is more than 1. With bounds 2 to 10, a 20 is
    // told both, since the lower one is not obvious either.
    if (value > setting.most && setting.least <= 1) {
        return writtenNumber(value) + " is more than " + setting.option + " takes (" +
               writtenNumber(setting.most) + ")";
    }
    return writtenNumber(value) + " is not what " + setting.option + " takes (" +
           writtenNumber(setting.least) + " to " + writtenNumber(setting.most) + ")";
}

// A recipe's value: a range, a count or a length of 0 would say nothing
// (the recipe leaves out what it does not set), so numbers are positive
// first, then within what the option takes.
nlohmann::json readRecipeValue(const Setting& setting, const JsonField& field) {
    switch (setting.kind) {
        case SettingKind::Real: {
            const double x = field.positive();
            if (x < setting.least || x > setting.most) field.fail(notTaken(setting, x));
            return x;
        }
        case SettingKind::Whole: {
            // A least above 0 makes the floor 1, otherwise 0 is let through. With a least of 5, a
            // 3 passes here and is refused by the next line, whose message names the option.
            const int x = field.integer(setting.least > 0 ? 1 : 0, 1 << 30);
            if (x < setting.least || x > setting.most) field.fail(notTaken(setting, x));
            return x;
        }
        case SettingKind::Flag:
            return field.truth();
        case SettingKind::Choice:
            // Checked first so that an empty word gets this message and not readWord's list of
            // choices.
            if (field.text().empty()) field.fail("must not be empty");
            return readWord(setting, field);
        case SettingKind::Seed:
        case SettingKind::Text:
            break;
    }
    return field.text();
}

}  // namespace

nlohmann::json readValue(const Setting& setting, const nlohmann::json& unset,
                         const JsonField& field, SettingPlace place) {
    if (place == SettingPlace::Recipe) return readRecipeValue(setting, field);
    switch (setting.kind) {
        case SettingKind::Real:
            return field.real(setting.least, setting.most);
        case SettingKind::Whole: {
            const auto least = static_cast<long long>(setting.least);
            const auto most = static_cast<long long>(setting.most);
            const long long none = unset.get<long long>();
            // An unset value outside the bounds (a population of 0: the
            // algorithm's own) is written as it is.
            if (none >= least) return field.whole(least, most);
            // The range is widened down to the unset value, and the gap is closed below: with 0
            // unset and a least of 4, 0 passes and 1 to 3 are refused.
            const long long x = field.whole(none, most);
            if (x != none && x < least) {
                field.fail(std::to_string(none) + " (" + setting.unsetMeans + ") or " +
                           std::to_string(least) + " and more, not " + std::to_string(x));
            }
            return x;
        }
        case SettingKind::Seed:
            return field.seed();
        case SettingKind::Flag:
            return field.truth();
        case SettingKind::Choice:
            return readWord(setting, field);
        case SettingKind::Text:
            break;
    }
    return field.text();
}

}  // namespace gaitlab
