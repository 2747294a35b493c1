/*
 * Describes a group of episode settings as a table, so that an option, a run.json key and a recipe
 * key can all lead to the same EpisodeSettings field. Each row joins those names, the bounds or
 * choices, the default and the help text to an accessor for one field. Rows that make sense only
 * beside another setting state that as a need: the progress fitness for two of them, a command
 * speed for those that shape commands. Limits that depend on a second field cannot stand in a
 * row's fixed bounds, so two rows also carry a check that compares the finished settings and
 * returns a message, empty when all is well.
 */
#include "episode/episode_setting_rows.h"

#include <cstdio>
#include <string>

namespace gaitlab {

namespace {

// What shapes the commands needs some.
Requirement needsCommands(const char* verb, const char* clause) {
    // Names the setting alone, with no value it must equal, unlike the travel weight and fall
    // price rows, which need --fitness to be progress. The clause and the verb come from the
    // calling row, so each can word its own complaint. Designated initializers must keep the order
    // in which Requirement declares its members.
    return {.settings = {"--command-speed"}, .clause = clause, .recipeVerb = verb};
}

// A range's least above its most, as the row of `value` says it (the
// other end named `other`), or "".
std::string orderProblem(double least, double most, bool ofLeast, const char* what,
                         const char* other) {
    // Equal ends pass: a least and a most of 0 is a range of one value. The test is written so
    // that a NaN at either end fails it and gets a message.
    if (least <= most) return "";
    // The size must be kept in step with the wording below; snprintf would cut a longer message
    // short rather than overrun the buffer.
    char text[160];
    // The value of the row being checked comes first and the other end follows in brackets, so
    // ofLeast swaps both the numbers and the word. A least of 2 over a most of 1.5 gives "2 is
    // more than --command-speed (1.5): the speeds would have no range" when checked from the
    // least's row; from the most's row the same pair would begin "1.5 is less than".
    std::snprintf(text, sizeof text, "%g is %s than %s (%g): the %s would have no range",
                  ofLeast ? least : most, ofLeast ? "more" : "less", other, ofLeast ? most : least,
                  what);
    // Copied into a std::string here, since the buffer ends with the call.
    return text;
}

}  // namespace

// Callers share one table by reference, and it lives until the program ends, so they may keep
// pointers into it.
const SettingRows<EpisodeSettings>& episodeSettingRows() {
    using S = EpisodeSettings;
    // Built on the first call, and only once even if threads race to it. The accessors return
    // auto& so that they reach the field itself, and one lambda can serve both const and mutable
    // settings; a plain auto would hand back a copy. The defaults for seconds (20) and the fall
    // price (0) are written out both here and in EpisodeSettings, so a change to one needs the
    // other.
    static const SettingRows<S> rows = {
        row<S>({.option = "--fitness",
                .key = kFitnessNames.what,
                .recipeKey = "fitness",
                .kind = SettingKind::Choice,
                .choices = choicesOf(kFitnessNames),
                .byDefault = kFitnessNames.name(FitnessKind::Walk),
                .written = Written::Always,
                .group = SettingGroup::Evolve,
                .help = "What a network is scored on"},
               wordOf<S>(
                   [](auto& s) -> auto& { return s.fitness; }, kFitnessNames)),
        row<S>({.option = "--seconds",
                .key = "seconds",
                .least = kShortestEpisode,
                .most = kLongestEpisode,
                .byDefault = 20.0,
                .written = Written::Always,
                .group = SettingGroup::Length,
                .valueName = "S",
                .help = "Episode length"},
               member<S>([](auto& s) -> auto& { return s.seconds; })),
        row<S>({.option = "--travel-weight",
                .key = "travel_weight",
                .recipeKey = "travelWeight",
                .least = 0,
                .most = kMostTravelWeight,
                .byDefault = kProgressTravelWeight,
                .needs = {{.settings = {"--fitness"},
                           .equal = kFitnessNames.name(FitnessKind::Progress),
                           .clause = "only the progress fitness weighs travel",
                           .tail = NeedTail::None}},
                .group = SettingGroup::Trial,
                .valueName = "W",
                .help = "What the progress fitness pays for each unit travelled; a second "
                        "upright earns 1",
                .tentative = true},
               member<S>([](auto& s) -> auto& { return s.travelWeight; })),
        row<S>({.option = "--fall-price",
                .key = "fall_price",
                .recipeKey = "fallPrice",
                .least = 0,
                .most = kMostFallPrice,
                .byDefault = 0.0,
                .unsetMeans = "a fall costs only what it loses",
                .needs = {{.settings = {"--fitness"},
                           .equal = kFitnessNames.name(FitnessKind::Progress),
                           .clause = "only the progress fitness charges for a fall",
                           .tail = NeedTail::None}},
                .unsetIsOff = true,
                .group = SettingGroup::Trial,
                .valueName = "P",
                .help = "What the progress fitness charges an episode that falls, flies or "
                        "skates; with --train-ramp training charges it as the pushes grow",
                .tentative = true},
               member<S>([](auto& s) -> auto& { return s.fallPrice; })),
        row<S>({.option = "--command-speed",
                .key = "command_speed",
                .recipeKey = "command.speed",
                .most = kMostCommandSpeed,
                .byDefault = 0.0,
                .unsetMeans = "no commands",
                .group = SettingGroup::Commands,
                .valueName = "MOST",
                .help = "Give every episode commands to follow, each held a while: speeds of up "
                        "to MOST units/s along a heading that turns as the command says"},
               member<S>([](auto& s) -> auto& { return s.commands.speedMost; })),
        row<S>({.option = "--command-speed-least",
                .key = "command_speed_least",
                .recipeKey = "command.speedLeast",
                .least = -kMostCommandSpeed,
                .most = kMostCommandSpeed,
                .byDefault = 0.0,
                .needs = {needsCommands("sizes", "there are no commands to size")},
                .unsetIsOff = true,
                .group = SettingGroup::Commands,
                .valueName = "LEAST",
                .help = "Commanded speeds are at least LEAST units/s (below 0: backwards)"},
               member<S>([](auto& s) -> auto& { return s.commands.speedLeast; }),
               [](const S& s, SettingPlace place) {
                   // Runs on the least's row, hence true. The other end is named as the reader
                   // wrote it: by its option on the command line, its key in run.json, and
                   // otherwise its dotted recipe key. These strings repeat the names in the
                   // --command-speed row and must be renamed with them.
                   return orderProblem(s.commands.speedLeast, s.commands.speedMost, true, "speeds",
                                       place == SettingPlace::CommandLine ? "--command-speed"
                                       : place == SettingPlace::RunJson   ? "command_speed"
                                                                          : "command.speed");
               }),
        row<S>({.option = "--command-turn",
                .key = "command_turn",
                .recipeKey = "command.turn",
                .most = kMostCommandTurn,
                .byDefault = 0.0,
                .unsetMeans = "straight on",
                .needs = {needsCommands("turns", "there are no commands to turn")},
                .unsetIsOff = true,
                .group = SettingGroup::Commands,
                .valueName = "RATE",
                .help = "Commanded turn rates are within +-RATE rad/s"},
               member<S>([](auto& s) -> auto& { return s.commands.turnMost; })),
        row<S>({.option = "--command-stand",
                .key = "command_stand",
                .recipeKey = "command.stand",
                .most = 1,
                .byDefault = 0.0,
                .unsetMeans = "none",
                .needs = {needsCommands("shares", "there are no commands to share")},
                .unsetIsOff = true,
                .group = SettingGroup::Commands,
                .valueName = "FRAC",
                .help = "This share of the commands ask the figure to stand still"},
               member<S>([](auto& s) -> auto& { return s.commands.standShare; })),
        row<S>({.option = "--command-hold-least",
                .key = "command_hold_least",
                .recipeKey = "command.holdLeast",
                .least = kShortestCommandHold,
                .most = kLongestCommandHold,
                .byDefault = 3.0,
                .needs = {needsCommands("holds", "there are no commands to hold")},
                .group = SettingGroup::Commands,
                .valueName = "S",
                .help = "Each command is held at least S seconds"},
               member<S>([](auto& s) -> auto& { return s.commands.holdLeast; })),
        row<S>({.option = "--command-hold-most",
                .key = "command_hold_most",
                .recipeKey = "command.holdMost",
                .least = kShortestCommandHold,
                .most = kLongestCommandHold,
                .byDefault = 8.0,
                .needs = {needsCommands("holds", "there are no commands to hold")},
                .group = SettingGroup::Commands,
                .valueName = "S",
                .help = "Each command is held at most S seconds, and then the next is drawn"},
               member<S>([](auto& s) -> auto& { return s.commands.holdMost; }),
               [](const S& s, SettingPlace place) {
                   // Here the check sits on the most's row, hence false, and the least is the end
                   // named in brackets. With holds of at least 9 and at most 8 it says "8 is less
                   // than --command-hold-least (9): the holds would have no range". The
                   // --command-hold-least row has no check of its own, so one bad pair is reported
                   // once.
                   return orderProblem(s.commands.holdLeast, s.commands.holdMost, false, "holds",
                                       place == SettingPlace::CommandLine ? "--command-hold-least"
                                       : place == SettingPlace::RunJson   ? "command_hold_least"
                                                                          : "command.holdLeast");
               }),
    };
    // The same object on every call; nothing is rebuilt or copied.
    return rows;
}

}  // namespace gaitlab
