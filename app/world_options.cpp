/*
 * Registers the crowd options on a command line, then copies the parsed values into settings rows.
 * Parsing has to come between the two, since registration alone leaves the defaults in place. The
 * slab choice goes into neither row, so callers read options.slab themselves.
 */
#include "app/world_options.h"

#include <string>

#include "cli/command_line.h"
#include "cli/numbers.h"

namespace gaitlab {

// CLI11 writes through the reference it is given while parsing, so options must outlive the parse.
void addWorldOptions(CLI::App& app, WorldOptions& options) {
    addChoice(
        app, "--space", options.space, kSpaceNames,
        "How collision finds the pairs that may touch: simple (every pair, the default), hash (a "
        "grid) or sap (sweep and prune). Another space visits the pairs in another order, so a "
        "run's trajectory differs from the default's.");
    // The range is checked only at parse time; withWorldOptions copies a count set in code
    // unchecked.
    app.add_option("--threads", options.threads,
                   "Threads that step the world's islands (1 to " +
                       std::to_string(kMaxStepThreads) +
                       ", default 1); collision stays on one thread. With more than one, "
                       "runs are not repeatable step for step.")
        ->check(wholeWithin(1, kMaxStepThreads))
        ->option_text("N");
    addChoice(
        app, "--step", options.pacing, kStepPacingNames,
        "measured (default): each cycle steps the real time since the last one; fixed: steps of "
        "1/60 s, several per cycle when frames are slow (at most 8, the rest of a stall dropped), "
        "the remainder carried to the next cycle. Fixed steps are taken on a thread of their "
        "own while the window draws.");
    addChoice(app, "--slab", options.slab, kSlabNames,
              "What the slab collides as: " + choiceHelp(kSlabNames, SlabKind::Thin) + ".");
}

// The row is a copy: the caller's stays unchanged, and fields other than these two, such as
// iterations, pass through.
WorldSettings withWorldOptions(WorldSettings row, const WorldOptions& options) {
    row.space = options.space;
    row.stepThreads = options.threads;
    return row;
}

ClockSettings withClockOptions(ClockSettings row, const WorldOptions& options) {
    row.pacing = options.pacing;
    return row;
}

}  // namespace gaitlab
