#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/json_field.h"
#include "names/name_table.h"

namespace gaitlab {

// A setting of a run as one row, after pycma's cma_default_options_() and
// Box2D's b2DefaultWorldDef(): its option, its run.json key, its key in a
// body's recipe, its bounds, its default, what it needs, where --help shows
// it and what it says. The command line, run.json's writer and reader, the
// recipe's reader and the merge of all three are made from the rows, so a
// new setting is one row and each of its refusals is worded once.

// How a setting's value is written and checked.
enum class SettingKind { Real, Whole, Seed, Flag, Choice, Text };

// Where a setting is given, and so what it is called there: its option,
// its run.json key or its recipe key.
enum class SettingPlace { CommandLine, RunJson, Recipe };

// Where a run's setting came from, as a dry run reports it.
enum class SettingSource { Default, Recipe, CommandLine };
inline constexpr auto kSettingSourceNames =
    nameTable<SettingSource>("source", {{SettingSource::Default, "default"},
                                        {SettingSource::Recipe, "recipe"},
                                        {SettingSource::CommandLine, "command line"}});

// The groups gaitevolve run's --help lists its options in, in this order.
// The first four are what a user sets; the others, and every trial still
// being measured, are listed by --help-all alone.
enum class SettingGroup {
    Evolve,
    Length,
    Place,
    Training,
    Figure,
    Search,
    Validation,
    Shaping,
    Commands,
    Trial
};
struct SettingGroupRow {
    SettingGroup group;
    const char* title;
    bool upFront;  // listed by --help
};
inline constexpr SettingGroupRow kSettingGroups[] = {
    {SettingGroup::Evolve, "What to evolve", true},
    {SettingGroup::Length, "How long", true},
    {SettingGroup::Place, "Where", true},
    {SettingGroup::Training, "How hard to train", true},
    {SettingGroup::Figure, "The figure and its network", false},
    {SettingGroup::Search, "The search", false},
    {SettingGroup::Validation, "Choosing the champion", false},
    {SettingGroup::Shaping, "Shaping the pushes and slopes", false},
    {SettingGroup::Commands, "Commands to follow (for a body that senses them)", false},
    {SettingGroup::Trial, "Tentative: trials still being measured, subject to change", false},
};

// How a refusal for want of what a setting needs ends: "without
// --train-push", "with --validate 0", or as its clause says.
enum class NeedTail { Without, WithItsUnset, None };

// What a setting needs to mean anything: one of `settings` at `equal` (or,
// with none, at anything but its unset value). Given on a command line
// without it, the setting is refused; found in run.json without it, the
// file is; from a recipe or a default, it falls away to its unset value.
struct Requirement {
    std::vector<const char*> settings = {};  // by option
    const char* equal = nullptr;
    const char* onlyFor = nullptr;  // binds this word of the setting's alone; null: every value
    // The refusal, after the setting's name: "there are no pushes to size".
    const char* clause = "";
    NeedTail tail = NeedTail::Without;
    // A recipe that gives the setting must give what it needs too, or the
    // body file is refused: "sizes" ("trainPushLeast: sizes nothing
    // without trainPush").
    const char* recipeVerb = nullptr;
    bool recipeOnly = false;  // binds a recipe's value alone
};

// When run.json holds a setting: whenever what it needs is there (so that
// one missing is damage, and one left behind where what it needs was
// turned off by hand is let be), or only when not at its unset value, so
// that a run from before the setting existed keeps the settings, and the
// digest, it had.
enum class Written { Always, UnlessUnset };

// A row's data. A setting's unset value is the one its settings struct
// holds when built empty: what runs from before it had.
struct Setting {
    const char* option;
    const char* key;
    const char* recipeKey = nullptr;
    SettingKind kind = SettingKind::Real;
    double least = 0;  // Real and Whole
    double most = 0;
    std::vector<std::pair<std::string, std::string>> choices = {};  // Choice: word, help
    nlohmann::json byDefault = {};                                  // a new run's, without a recipe
    const char* unsetMeans = nullptr;                               // for help: "none"
    std::vector<Requirement> needs = {};
    // Given at its unset value, it asks for nothing, and so needs nothing
    // (--confirm 0, --no-train-ramp).
    bool unsetIsOff = false;
    Written written = Written::UnlessUnset;
    SettingGroup group = SettingGroup::Evolve;
    const char* valueName = "";
    const char* help = "";
    bool tentative = false;
    const char* negation = nullptr;  // Flag: "--no-restarts"
    // A recipe's value is taken with this setting's alone, and neither when
    // the command line gives either (a length and its lengthening).
    const char* recipeTogether = nullptr;
    // An older recipe key that, true, says this setting's word `recipeFlagWord`.
    const char* recipeFlag = nullptr;
    const char* recipeFlagWord = nullptr;
};

// How a row reads and sets the member it stands for, its value as JSON
// (a choice as its word).
template <class S>
struct SettingAccess {
    std::function<nlohmann::json(const S&)> get;
    std::function<void(S&, const nlohmann::json&)> set;
};

template <class S>
struct SettingRow : Setting {
    SettingAccess<S> at;
    // A rule of the row's beyond its bounds and needs, of the settings as
    // a whole: why the value cannot be, as said in `place`, or "".
    std::function<std::string(const S&, SettingPlace)> check;
};

template <class S>
using SettingRows = std::vector<SettingRow<S>>;

// The row of a member: `at` gives it from a const or a mutable S,
// [](auto& s) -> auto& { return s.training.pushLeast; }.
template <class S, class At>
SettingAccess<S> member(At at) {
    return {[at](const S& s) { return nlohmann::json(at(s)); },
            [at](S& s, const nlohmann::json& value) {
                auto& x = at(s);
                x = value.get<std::decay_t<decltype(x)>>();
            }};
}
// The row of an enum member, by its name table's words.
template <class S, class At, class Names>
SettingAccess<S> wordOf(At at, const Names& names) {
    return {[at, names](const S& s) { return nlohmann::json(names.name(at(s))); },
            [at, names](S& s, const nlohmann::json& value) {
                at(s) = *names.find(value.get<std::string>());
            }};
}
template <class S>
SettingRow<S> row(Setting data, SettingAccess<S> at,
                  std::function<std::string(const S&, SettingPlace)> check = {}) {
    return SettingRow<S>{std::move(data), std::move(at), std::move(check)};
}

// A name table's words and help, as a choice row lists them.
template <class Names>
std::vector<std::pair<std::string, std::string>> choicesOf(const Names& names) {
    std::vector<std::pair<std::string, std::string>> choices;
    for (const auto& entry : names) choices.emplace_back(entry.name, entry.help);
    return choices;
}

// The rows of a part of S (an episode's within a run's), as rows of S.
template <class S, class Part, class Of>
SettingRows<S> lifted(const SettingRows<Part>& rows, Of part) {
    SettingRows<S> out;
    for (const SettingRow<Part>& r : rows) {
        SettingRow<S> s{static_cast<const Setting&>(r), {}, {}};
        s.at.get = [get = r.at.get, part](const S& whole) { return get(part(whole)); };
        s.at.set = [set = r.at.set, part](S& whole, const nlohmann::json& v) {
            set(part(whole), v);
        };
        if (r.check) {
            s.check = [check = r.check, part](const S& whole, SettingPlace place) {
                return check(part(whole), place);
            };
        }
        out.push_back(std::move(s));
    }
    return out;
}

const char* nameIn(const Setting& setting, SettingPlace place);
// A value as a person writes it: "0.5", "sideways", "on", "none".
std::string shownValue(const Setting& setting, const nlohmann::json& value);
// Every word of a choice, as a message lists them: "any, sideways".
std::string choiceWords(const Setting& setting);

template <class S>
const S& unsetSettings() {
    static const S unset{};
    return unset;
}

template <class S>
const SettingRow<S>& settingRow(const SettingRows<S>& rows, std::string_view option) {
    for (const SettingRow<S>& r : rows) {
        if (option == r.option) return r;
    }
    throw std::logic_error("no setting " + std::string(option));
}

template <class S>
bool isUnset(const SettingRow<S>& r, const S& s) {
    return r.at.get(s) == r.at.get(unsetSettings<S>());
}

// Whether the requirement binds the row's value in `s`.
template <class S>
bool binds(const Requirement& need, const SettingRow<S>& r, const S& s) {
    return !need.onlyFor || r.at.get(s) == nlohmann::json(need.onlyFor);
}

template <class S>
bool meets(const Requirement& need, const SettingRows<S>& rows, const S& s) {
    for (const char* option : need.settings) {
        const SettingRow<S>& needed = settingRow(rows, option);
        if (need.equal ? needed.at.get(s) == nlohmann::json(need.equal) : !isUnset(needed, s)) {
            return true;
        }
    }
    return false;
}

// A refusal for want of what `need` asks, after the setting's name: "there
// are no pushes to size without --train-push", as `place` names settings.
template <class S>
std::string wanting(const Requirement& need, const SettingRows<S>& rows, SettingPlace place) {
    const SettingRow<S>& needed = settingRow(rows, need.settings.front());
    switch (need.tail) {
        case NeedTail::Without:
            return std::string(need.clause) + " without " + nameIn(needed, place);
        case NeedTail::WithItsUnset:
            return std::string(need.clause) + " with " + nameIn(needed, place) + " " +
                   shownValue(needed, needed.at.get(unsetSettings<S>()));
        case NeedTail::None:
            break;
    }
    return need.clause;
}

// What run.json holds of `s`: each row whose needs are met and which is
// written always or is not at its unset value.
template <class S>
void writeSettings(const SettingRows<S>& rows, const S& s, nlohmann::json& settings) {
    for (const SettingRow<S>& r : rows) {
        bool needed = true;
        for (const Requirement& need : r.needs) {
            if (!need.recipeOnly && binds(need, r, s) && !meets(need, rows, s)) needed = false;
        }
        if (needed && (r.written == Written::Always || !isUnset(r, s))) {
            settings[r.key] = r.at.get(s);
        }
    }
}

// One row's value in run.json or a recipe, its type and its range checked
// (`unset`: the row's unset value, which run.json holds as it is); the
// JsonField names the file and the path in a refusal.
nlohmann::json readValue(const Setting& setting, const nlohmann::json& unset,
                         const JsonField& field, SettingPlace place);

// Every row's field of run.json's settings into `s`, in the rows' order:
// checked for type and range, required where it is always written, and
// where what it needs is missing refused if written only when used, else
// left unset.
template <class S>
void readSettings(const SettingRows<S>& rows, const JsonField& settings, S& s) {
    for (const SettingRow<S>& r : rows) {
        const auto unmet = [&](bool bound) {
            for (const Requirement& need : r.needs) {
                if (!need.recipeOnly && (bound ? binds(need, r, s) : !need.onlyFor) &&
                    !meets(need, rows, s)) {
                    return &need;
                }
            }
            return static_cast<const Requirement*>(nullptr);
        };
        if (!settings.has(r.key)) {
            if (r.written == Written::Always && !unmet(false)) settings.at(r.key);  // missing
            continue;
        }
        const JsonField field = settings.at(r.key);
        if (const Requirement* need = unmet(false)) {
            // What is always written goes with what it needs when that is
            // turned off by hand; what is written only when used says the
            // run used it, which it cannot have.
            if (r.written == Written::Always) continue;
            field.fail(wanting(*need, rows, SettingPlace::RunJson));
        }
        r.at.set(s, readValue(r, r.at.get(unsetSettings<S>()), field, SettingPlace::RunJson));
        if (const Requirement* need = unmet(true)) {
            field.fail(wanting(*need, rows, SettingPlace::RunJson));
        }
        if (r.check) {
            const std::string problem = r.check(s, SettingPlace::RunJson);
            if (!problem.empty()) field.fail(problem);
        }
    }
}

}  // namespace gaitlab
