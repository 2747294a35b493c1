#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "evolve/run_directory.h"
#include "evolve/walk_watch.h"
#include "evolve/walker_lines.h"
#include "progress.h"

namespace gaitlab {

// Why episodes of `episode` are not judged on the walker's lines, or ""
// when they are: the lines ask for a stay of 20 s, which shorter or longer
// episodes cannot say.
std::string linesUnjudgedBecause(const EpisodeSettings& episode);
// The same for a run's champion, which is not judged either when the run
// is not for walking (the stand fitness).
std::string championUnjudgedBecause(const RunSettings& settings);

// The verdict under a heading, on standard output: `who` ("the champion")
// begins its sentence.
void printVerdict(const WalkerVerdict& verdict, long long starts, std::uint64_t seed,
                  const std::string& who);

// The weights of the run's champion.net, empty when it has none yet.
std::vector<float> championWeights(const RunDirectory& dir);

// The run's champion judged on its seed's held-out starts through
// `runner`, the bar showing how far (a verdict `watch` already holds for the
// same weights is taken as it is); nothing when the run has no champion.
// Throws what the runner throws.
std::optional<WalkerVerdict> judgeChampion(const RunDirectory& dir, JobRunner& runner,
                                           Progress& progress, const WalkWatch* watch);

// After a generation of a run that stops once it walks: whether its
// champion, judged now if due, meets every line, with a line said when it
// was judged. Throws what the runner throws.
bool championWalks(const RunDirectory& dir, const GenerationRecord& record, JobRunner& runner,
                   Progress& progress, WalkWatch& watch);

}  // namespace gaitlab
