#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "evolve/walker_lines.h"

namespace gaitlab {

// When a run that stops once its champion walks judges the champion on the
// walker's lines: at the end of a generation that takes the run's episode
// count past a multiple of kWatchedEpisodes, and only if the champion
// changed since it was last judged. The multiples are of the run's own
// count (the csv's evaluations), so the same generations are judged
// whatever the workers and across a resume, and the judging stays within a
// 25th of the run's episodes.
inline constexpr long long kWatchedEpisodesPerJudging = 25;

class WalkWatch {
  public:
    // `evaluationsBefore`: the run's episodes before the first generation
    // this watch sees (a resumed run's checkpoint's).
    WalkWatch(EpisodeSettings episode, std::uint64_t seed, long long evaluationsBefore);

    // The run's episodes between judgings, at the least.
    static long long episodesBetween();

    // After a generation that brought the run to `evaluations` episodes:
    // the champion's verdict, when it was due to be judged (through
    // `runner`; `onTest` hears its progress). Throws what the runner throws.
    std::optional<WalkerVerdict> afterGeneration(
        long long evaluations, const std::vector<float>& champion, JobRunner& runner,
        const std::function<void(int done, int of)>& onTest = {});

    // The verdict of the last weights judged, if they are `weights`.
    const WalkerVerdict* lastVerdictOf(const std::vector<float>& weights) const;
    long long judgedEpisodes() const { return judged; }

  private:
    EpisodeSettings episode;
    std::uint64_t seed;
    long long evaluationsBefore;
    long long judged = 0;
    std::vector<float> lastJudged;
    std::optional<WalkerVerdict> lastVerdict;
};

}  // namespace gaitlab
