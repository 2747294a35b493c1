/*
 * Turns the table of run settings into CLI11 options and lays out their help by group.
 * addSettingOptions picks a group's rows, and addRowOption gives each an option that checks the
 * text, converts it and stores it as JSON in the row's slot of `given`. A slot stays empty unless
 * its option was used, which keeps a given value apart from a default. The slots are held by
 * reference, so `given` must stay in place until parsing is done. GroupedHelp decides from the
 * same group table which groups --help shows.
 */
#include "setting_options.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/numbers.h"
#include "evolve/run_setting_rows.h"

namespace gaitlab {

namespace {

using S = RunSettings;

// "Push each ... (default: the body's recipe's, else none)"; a choice's
// words with their help; a trial marked as such.
std::string helpOf(const SettingRow<S>& r) {
    std::string help = r.help;
    if (r.kind == SettingKind::Choice) {
        help += ": ";
        for (std::size_t i = 0; i < r.choices.size(); ++i) {
            help += (i == 0 ? "" : "; ") + r.choices[i].first + ": " + r.choices[i].second;
        }
    }
    // A default equal to the untouched settings' value is shown by the row's own words for it,
    // where it has them: "none", say, rather than 0.
    const nlohmann::json unset = r.at.get(unsetSettings<S>());
    const std::string byDefault =
        r.unsetMeans && r.byDefault == unset ? r.unsetMeans : shownValue(r, r.byDefault);
    help += r.recipeKey ? " (default: the body's recipe's, else " + byDefault + ")"
                        : " (default " + byDefault + ")";
    return r.tentative ? "(tentative) " + help : help;
}

// "cmaes|ga", as CLI11 shows a value's kind.
std::string wordsOf(const SettingRow<S>& r) {
    std::string words;
    for (const auto& [word, help] : r.choices) words += (words.empty() ? "" : "|") + word;
    return words;
}

CLI::Option* addRowOption(CLI::App& command, const SettingRow<S>& r,
                          std::optional<nlohmann::json>& slot) {
    const std::string help = helpOf(r);
    // Each value is checked as the option's text, before it is converted:
    // what the callbacks read is in range.
    const auto take = [&command, &r, &help](auto convert, std::optional<CLI::Validator> check) {
        CLI::Option* option = command.add_option_function<std::string>(
            r.option, [convert](const std::string& text) { convert(text); }, help);
        // Text rows pass no check and take any string.
        if (check) option->check(*check);
        return option->type_name(r.valueName);
    };
    switch (r.kind) {
        case SettingKind::Real:
            return take([&slot](const std::string& t) { slot = std::strtod(t.c_str(), nullptr); },
                        realWithin(r.least, r.most));
        case SettingKind::Whole:
            return take(
                [&slot](const std::string& t) { slot = std::strtoll(t.c_str(), nullptr, 10); },
                wholeWithin(static_cast<long long>(r.least), static_cast<long long>(r.most)));
        case SettingKind::Seed:
            // Seeds are read unsigned: 18446744073709551615 fits here, while strtoll would stop at
            // 9223372036854775807.
            return take(
                [&slot](const std::string& t) { slot = std::strtoull(t.c_str(), nullptr, 10); },
                seedDigits());
        case SettingKind::Text:
            return take([&slot](const std::string& t) { slot = t; }, std::nullopt);
        case SettingKind::Choice: {
            std::vector<std::string> words;
            for (const auto& choice : r.choices) words.push_back(choice.first);
            // The validator's own description is blanked because the type name set below already
            // lists the words; that second type_name replaces the row's valueName.
            return take([&slot](const std::string& t) { slot = t; },
                        CLI::IsMember(words).description(""))
                ->type_name(wordsOf(r));
        }
        // A flag takes no text to convert, so it leaves the switch and is added below.
        case SettingKind::Flag:
            break;
    }
    // The "!" makes the second name a negation: the flag alone counts 1 and stores true, its
    // negation counts -1 and stores false.
    return command.add_flag_function(
        std::string(r.option) + ",!" + r.negation,
        [&slot](std::int64_t count) { slot = count > 0; }, help);
}

bool upFront(const std::string& title) {
    for (const SettingGroupRow& g : kSettingGroups) {
        if (title == g.title) return g.upFront;
    }
    return true;  // the help flags' own group
}

// CLI11's help, but with the groups that are not up front left to --help-all.
class GroupedHelp : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        // A subcommand printed within its parent's full help keeps CLI11's expanded layout.
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        std::stringstream out;
        out << make_description(app) << make_usage(app, name) << make_positionals(app);
        for (const std::string& group : app->get_groups()) {
            // CLI11 treats an empty group name as hidden, so such options stay out even of
            // --help-all.
            if (group.empty() || (mode != CLI::AppFormatMode::All && !upFront(group))) continue;
            const std::vector<const CLI::Option*> options =
                app->get_options([&group](const CLI::Option* option) {
                    return option->get_group() == group && option->nonpositional();
                });
            // Skips a group with nothing to list, such as one of positionals alone, which would
            // leave a bare heading.
            if (options.empty()) continue;
            out << make_group(group, false, options);
        }
        out << make_subcommands(app, mode) << '\n' << make_footer(app);
        return out.str();
    }
};

}  // namespace

const char* groupTitle(SettingGroup group) {
    for (const SettingGroupRow& g : kSettingGroups) {
        if (g.group == group) return g.title;
    }
    return "Options";
}

void addSettingOptions(CLI::App& command, SettingGroup group, GivenSettings& given) {
    const SettingRows<S>& rows = runSettingRows();
    // The index runs over every row, not just the group's, because given[i] belongs to rows[i];
    // calls for different groups can thus fill one `given`.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].group != group) continue;
        addRowOption(command, rows[i], given[i])->group(groupTitle(group));
    }
}

std::shared_ptr<CLI::Formatter> groupedHelp() { return std::make_shared<GroupedHelp>(); }

}  // namespace gaitlab
