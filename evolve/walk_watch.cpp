/*
 * Decides after each generation whether the champion is judged again, keeping the last judged
 * weights beside their verdict so that an unchanged champion is not judged twice.
 */
#include "evolve/walk_watch.h"

#include <utility>

namespace gaitlab {

WalkWatch::WalkWatch(EpisodeSettings episode, std::uint64_t seed, long long evaluationsBefore)
    : episode(std::move(episode)), seed(seed), evaluationsBefore(evaluationsBefore) {}

long long WalkWatch::episodesBetween() {
    return kWatchedEpisodesPerJudging * walkerJudgingEpisodes();
}

std::optional<WalkerVerdict> WalkWatch::afterGeneration(
    long long evaluations, const std::vector<float>& champion, JobRunner& runner,
    const std::function<void(int done, int of)>& onTest) {
    // Whole-number division counts the multiples passed: with 5 tests of 50 starts, 6250 episodes
    // lie between judgings, so going from 6200 to 6300 turns 0 into 1. The count moves on even
    // when nothing is judged.
    const bool due = evaluations / episodesBetween() > evaluationsBefore / episodesBetween();
    evaluationsBefore = evaluations;
    if (!due || champion.empty() || lastVerdictOf(champion)) return std::nullopt;
    WalkerVerdict verdict = judgeWalker(episode, champion, seed, runner, onTest);
    judged += walkerJudgingEpisodes();
    lastJudged = champion;
    lastVerdict = verdict;
    return verdict;
}

const WalkerVerdict* WalkWatch::lastVerdictOf(const std::vector<float>& weights) const {
    return lastVerdict && weights == lastJudged ? &*lastVerdict : nullptr;
}

}  // namespace gaitlab
