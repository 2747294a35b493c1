#include "episode/episode_setting_rows.h"

namespace gaitlab {

const SettingRows<EpisodeSettings>& episodeSettingRows() {
    using S = EpisodeSettings;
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
    };
    return rows;
}

}  // namespace gaitlab
