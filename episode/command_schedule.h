#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "episode/start_key.h"

namespace gaitlab {

// From this control step on, the figure is asked for this speed and turn
// rate (humanoid/command.h); the heading asked for turns at the rate from
// wherever the last change left it, from +z at the start.
struct CommandChange {
    int step = 0;
    double speed = 0;     // units/s
    double turnRate = 0;  // rad/s, + to the left
    bool operator==(const CommandChange&) const = default;
};
// Changes in step order, the first at step 0.
using CommandSchedule = std::vector<CommandChange>;

// How an episode's commands are drawn from its start: each command held for
// holdLeast to holdMost seconds, then the next. All 0 but the holds: no
// commands, and an episode as ever.
struct CommandRanges {
    double speedMost = 0;   // speeds from speedLeast to this, units/s
    double speedLeast = 0;  //
    double turnMost = 0;    // turn rates within +-this, rad/s
    double standShare = 0;  // of the commands, this share stand still
    double holdLeast = 3;   // seconds
    double holdMost = 8;    //

    bool any() const { return speedMost > 0; }
};

// The bounds a run may give, well past what any body walks: a unit is a
// quarter metre, so 10 units/s is a sprint of 2.5 m/s, and 3 rad/s turns
// about once in two seconds.
inline constexpr double kMostCommandSpeed = 10;
inline constexpr double kMostCommandTurn = 3;
inline constexpr double kShortestCommandHold = 0.1;
inline constexpr double kLongestCommandHold = 3600;

// The schedule of the episode of `key`, `seconds` long: a function of the
// ranges and the key alone, from a stream of its own, so that every worker,
// rank and resume draws the same, and so that the start's other draws are
// those of an episode without commands.
CommandSchedule drawCommands(const CommandRanges& ranges, const StartKey& key, double seconds);

// A command change as a trace line and a commands file hold it, every number
// as the shortest text that reads back as the same double:
// "# command from step 180 (3.00 s): speed 2, turn -0.3".
std::string commandLine(const CommandChange& change);
// The schedule of every command line of a text (a commands file or a trace
// another episode wrote), in its order. Throws std::invalid_argument naming
// the line for one that is damaged, out of the bounds above, or out of step
// order, and for a text with none or whose first is not at step 0.
CommandSchedule readCommandLines(const std::string& text);
// The same of a file, read as every input is (a regular file, without
// blocking, at most kMostCommandsFileBytes: a trace of an hour's episode
// fits). Throws FileError, or std::invalid_argument naming the file and line.
inline constexpr std::size_t kMostCommandsFileBytes = std::size_t{1} << 30;
CommandSchedule readCommandsFile(const std::string& path);

}  // namespace gaitlab
