/*
 * Makes command schedules in two ways: drawn from an episode's start key, or read back from text.
 * Drawing walks through the episode's steps, each command's hold deciding where the next begins.
 * The reader accepts the lines the writer makes and skips lines without their prefix, so commands
 * can sit among a trace's other lines.
 */
#include "episode/command_schedule.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "episode/start_hash.h"
#include "io/checksum.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

constexpr int kStepsPerSecond = 60;

std::string shortest(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // only the end pointer is needed.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

constexpr const char* kCommandPrefix = "# command from step ";

}  // namespace

CommandSchedule drawCommands(const CommandRanges& ranges, const StartKey& key, double seconds) {
    CommandSchedule schedule;
    if (!ranges.any()) return schedule;
    // Mixing the hash of a fixed word into the run seed separates this stream from the start's
    // own, while generation and start stay as they are.
    StartStream stream(StartKey{key.runSeed ^ fnv1a64("commands"), key.generation, key.start});
    // The step the episode ends at: 20 s gives 1200, so a command can begin at step 1199 at the
    // latest, and its hold may run past the end.
    const long last = std::lround(seconds * kStepsPerSecond);
    long step = 0;
    while (step < last) {
        // Every command draws all four, so that the share standing still
        // changes which commands stand and nothing else.
        const bool stand = stream.uniform(0, 1) < ranges.standShare;
        const double speed = stream.uniform(ranges.speedLeast, ranges.speedMost);
        const double turn = stream.uniform(-ranges.turnMost, ranges.turnMost);
        const double hold = stream.uniform(ranges.holdLeast, ranges.holdMost);
        schedule.push_back(CommandChange{.step = static_cast<int>(step),
                                         .speed = stand ? 0.0 : speed,
                                         .turnRate = stand ? 0.0 : turn});
        // A hold of 3 s moves on 180 steps. At least one step is taken, since a hold that rounds
        // to 0 would repeat the step and never end the loop.
        step += std::max(1L, std::lround(hold * kStepsPerSecond));
    }
    return schedule;
}

std::string commandLine(const CommandChange& change) {
    char at[64];
    std::snprintf(at, sizeof at, "%d (%.2f s)", change.step,
                  static_cast<double>(change.step) / kStepsPerSecond);
    return kCommandPrefix + std::string(at) + ": speed " + shortest(change.speed) + ", turn " +
           shortest(change.turnRate) + "\n";
}

CommandSchedule readCommandLines(const std::string& text) {
    CommandSchedule schedule;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.rfind(kCommandPrefix, 0) != 0) continue;
        const auto fail = [&](const std::string& why) {
            throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
        };
        int step = -1, used = 0;
        double seconds = 0, speed = 0, turn = 0;
        const std::string rest = line.substr(std::char_traits<char>::length(kCommandPrefix));
        // The seconds must be there but are not used; the step alone sets the time. %n is not
        // counted among the 4 values, and comparing it with the length refuses text after the turn
        // rate.
        if (std::sscanf(rest.c_str(), "%d (%lf s): speed %lf, turn %lf%n", &step, &seconds, &speed,
                        &turn, &used) != 4 ||
            used != static_cast<int>(rest.size())) {
            fail("expected '" + std::string(kCommandPrefix) + "N (T s): speed S, turn R'");
        }
        if (step < 0) fail("a step before the episode's start");
        // sscanf also reads "nan" and "inf", and NaN would pass the bound alone because every
        // ordered comparison with it is false.
        if (!std::isfinite(speed) || std::fabs(speed) > kMostCommandSpeed) {
            fail("speed " + shortest(speed) + " is not from -" + shortest(kMostCommandSpeed) +
                 " to " + shortest(kMostCommandSpeed) + " units/s");
        }
        if (!std::isfinite(turn) || std::fabs(turn) > kMostCommandTurn) {
            fail("turn " + shortest(turn) + " is not from -" + shortest(kMostCommandTurn) + " to " +
                 shortest(kMostCommandTurn) + " rad/s");
        }
        if (schedule.empty() && step != 0) fail("the first command must be from step 0");
        // An equal step is refused too, so no two commands begin together.
        if (!schedule.empty() && step <= schedule.back().step) {
            fail("step " + std::to_string(step) + " is not after the command before it");
        }
        schedule.push_back(CommandChange{.step = step, .speed = speed, .turnRate = turn});
    }
    if (schedule.empty()) {
        throw std::invalid_argument("no command lines ('" + std::string(kCommandPrefix) +
                                    "N (T s): speed S, turn R')");
    }
    return schedule;
}

CommandSchedule readCommandsFile(const std::string& path) {
    // Read outside the try, so a FileError leaves here unchanged; only the parser's message, which
    // starts with the line number, gets the path put in front.
    const std::string text = readRegularFile(path, kMostCommandsFileBytes);
    try {
        return readCommandLines(text);
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(path + ": " + error.what());
    }
}

}  // namespace gaitlab
