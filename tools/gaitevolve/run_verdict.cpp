/*
 * Judges a run's champion network on the walker's lines and reports the result. Two functions
 * first say in words why a run cannot be judged, an empty string meaning that it can.
 * judgeChampion then judges on request, while championWalks leaves it to the WalkWatch after a
 * generation whether a judgement is due. Both read champion.net afresh through championWeights and
 * show the same progress bar, which they clear once a verdict is reached.
 */
#include "run_verdict.h"

#include <cstdio>
#include <filesystem>

#include "episode/run_file.h"
#include "io/json_field.h"

namespace gaitlab {

namespace {

// The callback holds `progress` by reference and must not outlive it. The cast keeps the fraction:
// 3 of 8 shows 0.375, where whole division would give 0.
std::function<void(int, int)> judgingBar(Progress& progress) {
    return [&progress](int done, int of) {
        progress.show(static_cast<double>(done) / of,
                      "judging the champion on the walker's lines: " + std::to_string(done) +
                          " of " + std::to_string(of) + " tests");
    };
}

}  // namespace

std::string linesUnjudgedBecause(const EpisodeSettings& episode) {
    // The lines count travel along +z, which commands send elsewhere.
    if (episode.commanded()) {
        return "a figure under commands is judged on following them, by the suite's tracking "
               "tests";
    }
    // The comparison is exact, so episodes slightly off the lines' length are turned down like
    // much shorter ones.
    if (episode.seconds == kWalkerLineSeconds) return "";
    return "the walker's lines are drawn for episodes of " + writtenNumber(kWalkerLineSeconds) +
           " s, and these last " + writtenNumber(episode.seconds) + " s";
}

// The stand fitness is tested first, so its reason is the one given even when the episode's length
// or commands would also rule judging out.
std::string championUnjudgedBecause(const RunSettings& settings) {
    if (settings.episode.fitness == FitnessKind::Stand) {
        return "a run of the stand fitness is not judged on walking";
    }
    return linesUnjudgedBecause(settings.episode);
}

void printVerdict(const WalkerVerdict& verdict, long long starts, std::uint64_t seed,
                  const std::string& who) {
    std::printf("the walker's lines, on held-out starts 0..%lld of seed %llu:\n", starts - 1,
                static_cast<unsigned long long>(seed));
    const std::vector<std::string> lines = verdictLines(verdict);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (verdict.complete() && i + 1 == lines.size()) {
            std::printf("%s %s\n", who.c_str(), lines[i].c_str());
        } else {
            std::printf("  %s\n", lines[i].c_str());
        }
    }
    std::fflush(stdout);
}

std::vector<float> championWeights(const RunDirectory& dir) {
    const std::string path = dir.path() + "/champion.net";
    // A missing file is an ordinary state here, and callers take the empty vector as "no
    // champion".
    if (!std::filesystem::exists(path)) return {};
    const RunSettings& settings = dir.settings();
    return readNetworkWeights(path, evolvedNetwork(settings).shape, *episodeBody(settings.episode));
}

std::optional<WalkerVerdict> judgeChampion(const RunDirectory& dir, JobRunner& runner,
                                           Progress& progress, const WalkWatch* watch) {
    const std::vector<float> champion = championWeights(dir);
    if (champion.empty()) return std::nullopt;
    // `watch` may be null. A verdict it holds is copied out, which saves running the tests again
    // for unchanged weights.
    if (const WalkerVerdict* known = watch ? watch->lastVerdictOf(champion) : nullptr) {
        return *known;
    }
    const auto bar = judgingBar(progress);
    // Draws the bar at zero before the judging starts.
    bar(0, static_cast<int>(std::size(kWalkerLines)));
    WalkerVerdict verdict =
        judgeWalker(dir.settings().episode, champion, dir.settings().seed, runner, bar);
    progress.clear();
    return verdict;
}

bool championWalks(const RunDirectory& dir, const GenerationRecord& record, JobRunner& runner,
                   Progress& progress, WalkWatch& watch) {
    const std::optional<WalkerVerdict> verdict = watch.afterGeneration(
        record.evaluations, championWeights(dir), runner, judgingBar(progress));
    // No verdict means nothing was judged this time, so the caller is told false and the run goes
    // on.
    if (!verdict) return false;
    progress.clear();
    const std::vector<std::string> lines = verdictLines(*verdict);
    std::printf("gen %5lld  the champion, judged on the walker's lines, %s\n", record.generation,
                lines.back().c_str());
    std::fflush(stdout);
    return verdict->everyLineMet();
}

}  // namespace gaitlab
