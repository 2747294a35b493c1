/*
 * Builds the table that describes the settings of a run, from which recipes are read and runs are
 * settled. Each row joins a setting's names, bounds, default and needs to an accessor for its
 * member of RunSettings, so callers loop over rows and need no code of their own for a setting.
 * The run's own rows are built once, then copied behind the episode's rows to make the whole
 * table. Position carries meaning: values and their sources are kept in lists indexed by row, and
 * a row has to stand after the rows it needs.
 */
#include "evolve/run_setting_rows.h"

#include <cstdio>

#include "episode/episode_setting_rows.h"

namespace gaitlab {

namespace {

using S = RunSettings;

// What shapes or counts the pushes needs them.
Requirement needsPushes(const char* verb, const char* clause) {
    // The two texts serve different readers. readRecipe() puts the verb before "nothing without"
    // and the name of the push setting, so a recipe with trainPushLeast but no trainPush is told
    // that it sizes nothing without it. The clause words the same lack as a reason, such as there
    // being no pushes to size. Because a verb is set, a recipe that leaves the pushes out is
    // refused when it is read, before the run is settled.
    return {.settings = {"--train-push"}, .clause = clause, .recipeVerb = verb};
}

// What only validated candidates use needs some.
const Requirement kNeedsValidation{.settings = {"--validate"},
                                   .clause = "no candidates are validated",
                                   .tail = NeedTail::WithItsUnset};

// Training episodes are from kShortestEpisode to the run's episodes long. A
// recipe's length is taken only when shorter than the run's, and falls
// away otherwise, as a recipe's value without what it needs does.
std::string trainingLengthProblem(const S& s, SettingPlace place) {
    // By the time settleRun() calls this, its first pass has given every setting a value, so the
    // episode's seconds can be compared whichever place they came from. The answer is the problem
    // in words, or an empty string when there is none. The place is that of this row's own value:
    // a length left at its default is judged as the command line's would be.
    const double first = s.training.firstSeconds;
    // Zero is the default and stands for episodes as long as the run's, so it is let through
    // before the range is looked at. It is also what keeps a run that never mentions training
    // lengths from being measured against kShortestEpisode.
    if (first == 0) return "";
    // The two places differ only at the upper end. With episodes of 20 s, a recipe's 20 is a
    // problem and the command line's 20 is not, while 15 passes from both if it is no less than
    // kShortestEpisode. For the recipe a problem costs nothing: settleRun() puts the length back
    // to unset, and the later rows that need --train-seconds are then judged against that. For the
    // command line a problem ends in SettingRefused, so a length equal to the run's has to be
    // accepted there.
    if (place == SettingPlace::Recipe ? first >= kShortestEpisode && first < s.episode.seconds
                                      : first >= kShortestEpisode && first <= s.episode.seconds) {
        // Callers test the result with empty(), so success must be the empty string and not a word
        // of approval.
        return "";
    }
    // The longest text fits with room to spare: %g writes at most 13 characters for a finite
    // double, as in -1.23457e-308, and the fixed words with "--seconds" add about 50. Longer
    // wording has to be counted against this size, since snprintf cuts off what does not fit
    // without failing.
    char text[128];
    // The upper bound is given by the setting's name and not its number, spelled as the place
    // spells it, so the reader sees which setting to change. With --seconds 20 and --train-seconds
    // 25 the text starts "25 s; training episodes are from" and ends "to --seconds long";
    // settleRun() puts the option and a colon before it. When the value is a recipe's, settleRun()
    // looks only at whether the text is empty and does not print it.
    std::snprintf(text, sizeof text, "%g s; training episodes are from %g s to %s long", first,
                  kShortestEpisode, place == SettingPlace::CommandLine ? "--seconds" : "seconds");
    // The return type turns the buffer into a std::string, which copies the characters before the
    // array goes out of scope.
    return text;
}

// The order of the rows is part of their meaning, since settleRun() judges them from first to
// last. This is why --validation stands after --train-noise and not beside --validate: it may need
// any of the four training ranges. A need names its setting by option, so renaming an option means
// changing the needs that mention it. A row without a recipeKey, such as --seed or --sigma, cannot
// be given by a recipe. The accessors take auto& so that one lambda serves both reading a const
// RunSettings and writing to another.
SettingRows<S> ownRows() {
    // The bounds of the training ranges lie well past what any body walks
    // through: a shove of 2.5 m/s, a 30 degree hill, a figure a tenth of its
    // mass, noise half as wide as an output's range.
    return {
        row<S>({.option = "--seed",
                .key = "seed",
                .kind = SettingKind::Seed,
                .byDefault = std::uint64_t{1},
                .written = Written::Always,
                .group = SettingGroup::Evolve,
                .valueName = "SEED",
                .help = "Run seed"},
               member<S>([](auto& s) -> auto& { return s.seed; })),
        row<S>({.option = "--algo",
                .key = kAlgorithmNames.what,
                .kind = SettingKind::Choice,
                .choices = choicesOf(kAlgorithmNames),
                .byDefault = kAlgorithmNames.name(Algorithm::Cmaes),
                .written = Written::Always,
                .group = SettingGroup::Evolve,
                .help = "The search"},
               wordOf<S>(
                   [](auto& s) -> auto& { return s.algorithm; }, kAlgorithmNames)),
        row<S>({.option = "--init",
                .key = "init",
                .kind = SettingKind::Text,
                .byDefault = "",
                .unsetMeans = "none",
                .written = Written::Always,
                .group = SettingGroup::Evolve,
                .valueName = "FILE",
                .help = "Start from this network file"},
               member<S>([](auto& s) -> auto& { return s.initFile; })),
        row<S>({.option = "--starts",
                .key = "starts",
                .recipeKey = "starts",
                .kind = SettingKind::Whole,
                .least = 1,
                .most = kMostStarts,
                .byDefault = 5,
                .written = Written::Always,
                .group = SettingGroup::Search,
                .valueName = "N",
                .help = "Episodes per candidate, its fitness their mean"},
               member<S>([](auto& s) -> auto& { return s.starts; })),
        // The recipe's population was measured with CMA-ES.
        row<S>({.option = "--popsize",
                .key = "popsize",
                .recipeKey = "popsize",
                .kind = SettingKind::Whole,
                .least = kSmallestPopulation,
                .most = kLargestPopulation,
                .byDefault = 0,
                .unsetMeans = "the algorithm's default",
                .needs = {{.settings = {"--algo"},
                           .equal = kAlgorithmNames.name(Algorithm::Cmaes),
                           .recipeOnly = true}},
                .written = Written::Always,
                .group = SettingGroup::Search,
                .valueName = "N",
                .help = "Population; the algorithm's default is CMA-ES 4 + floor(3 ln n), GA "
                        "32"},
               member<S>([](auto& s) -> auto& { return s.populationSize; })),
        row<S>({.option = "--sigma",
                .key = "sigma",
                .least = kSmallestSigma,
                .most = kLargestSigma,
                .byDefault = 0.3,
                .written = Written::Always,
                .group = SettingGroup::Search,
                .valueName = "SIGMA",
                .help = "CMA-ES initial step size"},
               member<S>([](auto& s) -> auto& { return s.initialSigma; })),
        row<S>({.option = "--validate",
                .key = "validate",
                .kind = SettingKind::Whole,
                .least = 0,
                .most = kMostValidated,
                .byDefault = kDefaultValidated,
                .group = SettingGroup::Validation,
                .valueName = "K",
                .help = "Score the K best candidates by training score again on the validation "
                        "starts each generation; the champion is the best validated (0: the best "
                        "training score)"},
               member<S>([](auto& s) -> auto& { return s.validated; })),
        row<S>({.option = "--validation-starts",
                .key = "validation_starts",
                .kind = SettingKind::Whole,
                .least = 1,
                .most = kMostStarts,
                .byDefault = kDefaultValidationStarts,
                .needs = {kNeedsValidation},
                .written = Written::Always,
                .group = SettingGroup::Validation,
                .valueName = "V",
                .help = "Validation starts, the same every generation and never trained on"},
               member<S>([](auto& s) -> auto& { return s.validationStarts; })),
        row<S>({.option = "--confirm",
                .key = "confirmation_starts",
                .kind = SettingKind::Whole,
                .least = 0,
                .most = kMostConfirmationStarts,
                .byDefault = kDefaultConfirmationStarts,
                .needs = {kNeedsValidation},
                .unsetIsOff = true,
                .group = SettingGroup::Validation,
                .valueName = "C",
                .help = "Score a candidate that validates as well as the champion on C more "
                        "validation starts; the champion is the best mean over all of them (0: "
                        "over the validation starts alone)"},
               member<S>([](auto& s) -> auto& { return s.confirmationStarts; })),
        row<S>({.option = "--train-push",
                .key = "train_push",
                .recipeKey = "trainPush",
                .most = 10,
                .byDefault = 0.0,
                .unsetMeans = "none",
                .group = SettingGroup::Training,
                .valueName = "SIZE",
                .help = "Push each training episode once, 5 to 15 s in, any way round, by up to "
                        "SIZE units/s"},
               member<S>([](auto& s) -> auto& { return s.training.pushSize; })),
        row<S>({.option = "--train-push-least",
                .key = "train_push_least",
                .recipeKey = "trainPushLeast",
                .most = 1,
                .byDefault = 0.0,
                .unsetMeans = "any size up to it",
                .needs = {needsPushes("sizes", "there are no pushes to size")},
                .unsetIsOff = true,
                .group = SettingGroup::Shaping,
                .valueName = "FRAC",
                .help = "Training pushes are at least FRAC of --train-push's size, so that more "
                        "of them are as hard as the largest"},
               member<S>([](auto& s) -> auto& { return s.training.pushLeast; })),
        row<S>({.option = "--train-pushes",
                .key = "train_pushes",
                .recipeKey = "trainPushes",
                .kind = SettingKind::Whole,
                .least = 1,
                .most = kMostTrainingPushes,
                .byDefault = 1,
                .needs = {needsPushes("counts", "there are no pushes to count")},
                .unsetIsOff = true,
                .group = SettingGroup::Trial,
                .valueName = "N",
                .help = "Pushes in each training episode, each drawn as --train-push says",
                .tentative = true},
               member<S>([](auto& s) -> auto& { return s.training.pushCount; })),
        row<S>({.option = "--train-push-ways",
                .key = "train_push_ways",
                .recipeKey = "trainPushWays",
                .kind = SettingKind::Choice,
                .choices = choicesOf(kPushWayNames),
                .byDefault = kPushWayNames.name(PushWays::Any),
                .needs = {needsPushes("aims", "there are no pushes to aim")},
                .unsetIsOff = true,
                .group = SettingGroup::Trial,
                .help = "Which way the training pushes go",
                .tentative = true},
               wordOf<S>(
                   [](auto& s) -> auto& { return s.training.pushWays; }, kPushWayNames)),
        row<S>({.option = "--train-slope",
                .key = "train_slope",
                .recipeKey = "trainSlope",
                .most = 30,
                .byDefault = 0.0,
                .unsetMeans = "none",
                .group = SettingGroup::Training,
                .valueName = "DEG",
                .help = "Slope each training episode's ground by up to DEG degrees up or down "
                        "along the walk"},
               member<S>([](auto& s) -> auto& { return s.training.slopeDegrees; })),
        row<S>({.option = "--train-slope-least",
                .key = "train_slope_least",
                .recipeKey = "trainSlopeLeast",
                .most = 1,
                .byDefault = 0.0,
                .unsetMeans = "any slope up to it",
                .needs = {{.settings = {"--train-slope"},
                           .clause = "there are no slopes to size",
                           .recipeVerb = "sizes"}},
                .unsetIsOff = true,
                .group = SettingGroup::Shaping,
                .valueName = "FRAC",
                .help = "Training slopes are at least FRAC of --train-slope's, up or down"},
               member<S>([](auto& s) -> auto& { return s.training.slopeLeast; })),
        row<S>({.option = "--train-mass",
                .key = "train_mass",
                .recipeKey = "trainMass",
                .most = 0.9,
                .byDefault = 0.0,
                .unsetMeans = "none",
                .group = SettingGroup::Training,
                .valueName = "FRAC",
                .help = "Scale each training episode's masses by 1-FRAC to 1+FRAC"},
               member<S>([](auto& s) -> auto& { return s.training.massFraction; })),
        row<S>({.option = "--train-noise",
                .key = "train_noise",
                .recipeKey = "trainNoise",
                .most = 1,
                .byDefault = 0.0,
                .unsetMeans = "none",
                .group = SettingGroup::Training,
                .valueName = "SIGMA",
                .help = "Normal noise of this deviation on every output in training episodes"},
               member<S>([](auto& s) -> auto& { return s.training.outputNoise; })),
        // Perturbed validation draws from the training ranges.
        row<S>({.option = "--validation",
                .key = kValidationNames.what,
                .recipeKey = "validation",
                .kind = SettingKind::Choice,
                .choices = choicesOf(kValidationNames),
                .byDefault = kValidationNames.name(Validation::Plain),
                .needs = {kNeedsValidation,
                          {.settings = {"--train-push", "--train-slope", "--train-mass",
                                        "--train-noise"},
                           .onlyFor = kValidationNames.name(Validation::Perturbed),
                           .clause = "perturbed, but training has no pushes, slopes, masses or "
                                     "noise to draw from",
                           .tail = NeedTail::None}},
                .unsetIsOff = true,
                .group = SettingGroup::Validation,
                .help = "What the validation starts are",
                // Bodies' recipes said so before validation had a third way.
                .recipeFlag = "validatePerturbed",
                .recipeFlagWord = kValidationNames.name(Validation::Perturbed)},
               wordOf<S>(
                   [](auto& s) -> auto& { return s.validation; }, kValidationNames)),
        row<S>({.option = "--restarts",
                .key = "restarts",
                .recipeKey = "restarts",
                .kind = SettingKind::Flag,
                .byDefault = true,
                .needs = {{.settings = {"--algo"},
                           .equal = kAlgorithmNames.name(Algorithm::Cmaes),
                           .clause = "only CMA-ES restarts",
                           .tail = NeedTail::None}},
                .group = SettingGroup::Trial,
                .help = "Let CMA-ES restart with twice the population when its search collapses "
                        "or stalls",
                .tentative = true,
                .negation = "--no-restarts"},
               member<S>([](auto& s) -> auto& { return s.restarts; })),
        row<S>({.option = "--searches",
                .key = "searches",
                .recipeKey = "searches",
                .kind = SettingKind::Whole,
                .least = 1,
                .most = kMostSearches,
                .byDefault = 1,
                .group = SettingGroup::Search,
                .valueName = "K",
                .help = "Searches side by side, each from a seed of its own; at each round's end "
                        "the better half by their champions goes on"},
               member<S>([](auto& s) -> auto& { return s.searches; })),
        row<S>({.option = "--search-round",
                .key = "search_round_hours",
                .recipeKey = "searchRoundHours",
                .least = 0.001,
                .most = kMostSearchRoundHours,
                .byDefault = kDefaultSearchRoundHours,
                .needs = {{.settings = {"--searches"},
                           .clause = "there is one search",
                           .tail = NeedTail::None}},
                .written = Written::Always,
                .group = SettingGroup::Search,
                .valueName = "HOURS",
                .help = "Simulated hours of episodes each search has in the first round; each "
                        "later round is twice as long"},
               member<S>([](auto& s) -> auto& { return s.searchRoundHours; })),
        row<S>({.option = "--train-seconds",
                .key = "train_seconds",
                .recipeKey = "trainSeconds",
                .least = 0,
                .most = kLongestEpisode,
                .byDefault = 0.0,
                .unsetMeans = "as long as --seconds",
                .group = SettingGroup::Training,
                .valueName = "S",
                .help = "Training episodes start S seconds long and lengthen evenly to --seconds "
                        "over --train-seconds-generations; validation is always --seconds long",
                .recipeTogether = "--train-seconds-generations"},
               member<S>([](auto& s) -> auto& { return s.training.firstSeconds; }),
               trainingLengthProblem),
        row<S>({.option = "--train-seconds-generations",
                .key = "train_seconds_generations",
                .recipeKey = "trainSecondsGenerations",
                .kind = SettingKind::Whole,
                .least = 0,
                .most = kMostGenerations,
                .byDefault = 0,
                .unsetMeans = "they stay --train-seconds long",
                .needs = {{.settings = {"--train-seconds"},
                           .clause = "there are no shorter training episodes to lengthen",
                           .recipeVerb = "lengthens"}},
                .written = Written::Always,
                .group = SettingGroup::Training,
                .valueName = "N",
                .help = "Lengthen the training episodes from --train-seconds to --seconds over "
                        "this many generations that walk them: a candidate upright to the end of "
                        "every start, lifting a foot at least once a second",
                .recipeTogether = "--train-seconds"},
               member<S>([](auto& s) -> auto& { return s.training.secondsGenerations; })),
        row<S>({.option = "--train-lengthen-upright",
                .key = "train_lengthen_upright",
                .recipeKey = "trainLengthenUpright",
                .least = 0.01,
                .most = 1,
                .byDefault = 1.0,
                .unsetMeans = "every start",
                .needs = {{.settings = {"--train-seconds-generations"},
                           .clause = "the training episodes do not lengthen",
                           .tail = NeedTail::None}},
                .unsetIsOff = true,
                .group = SettingGroup::Trial,
                .valueName = "FRAC",
                .help = "A generation walks its training episodes, and lengthens them, when a "
                        "candidate stays up to the end of this share of its starts",
                .tentative = true},
               member<S>([](auto& s) -> auto& { return s.training.lengthenUpright; })),
        row<S>({.option = "--train-ramp",
                .key = "train_ramp",
                .recipeKey = "trainRamp",
                .kind = SettingKind::Flag,
                .byDefault = false,
                .needs = {{.settings = {"--train-seconds"},
                           .clause = "the training episodes do not lengthen"}},
                .unsetIsOff = true,
                .group = SettingGroup::Training,
                .help = "Grow the pushes, slopes, masses and noise with the training episodes, "
                        "from none at --train-seconds to their whole ranges at --seconds",
                .negation = "--no-train-ramp"},
               member<S>([](auto& s) -> auto& { return s.training.ramp; })),
    };
}

}  // namespace

// These rows are for callers that handle the run's own settings apart from the episode's. An index
// into this table is not an index into runSettingRows(), where the episode's rows come first: with
// ten of those, row 0 here would be row 10 there. Lists such as GivenSettings follow the whole
// table, so they must not be indexed by a position taken from this one.
const SettingRows<RunSettings>& ownRunSettingRows() {
    // Built on the first call and kept until the program ends, so references to its rows stay good
    // between calls. The language makes this first build happen once even if several threads
    // arrive together.
    static const SettingRows<S> rows = ownRows();
    return rows;
}

// This is the table that GivenSettings and the sources in a SettledRun are indexed by.
// readRecipe() and settleRun() each fetch it for themselves and rely on getting the same rows in
// the same order. A new row shifts the index of those behind it, so a position should be looked up
// from the option, as settleRun() does, and never written down as a number.
const SettingRows<RunSettings>& runSettingRows() {
    // The lambda is called on the spot, which lets the table be put together in steps and still be
    // const afterwards. It runs on the first call only.
    static const SettingRows<S> rows = [] {
        // The episode's rows know only the episode's settings. The accessor given here leads from
        // a run to the episode inside it, so that the lifted rows work on a RunSettings like the
        // run's own and both kinds fit in one vector.
        SettingRows<S> all = lifted<S>(
            episodeSettingRows(), [](auto& s) -> auto& { return s.episode; });
        // Asking for the other table here builds it first if nobody has yet. That is sound only
        // because ownRunSettingRows() does not call back into this function: entering a static's
        // initializer again while it is still running is undefined behaviour.
        const SettingRows<S>& own = ownRunSettingRows();
        // The episode's rows have to stay in front. They are then settled before the run's own,
        // and --train-seconds is checked against an episode length that has already passed its own
        // checks. The rows are copied, so the table they come from stays whole for its own
        // callers.
        all.insert(all.end(), own.begin(), own.end());
        // After this the vector neither grows nor moves. settleRun() depends on that, as it finds
        // a row's index by subtracting rows.data() from the row's address.
        return all;
    }();
    // A reference and not a copy: a row's address can be turned into an index only within the
    // vector it belongs to.
    return rows;
}

}  // namespace gaitlab
