// Jobs and results cross process boundaries as records; a worker must
// rebuild exactly the episode the parent meant, to the last bit of every
// number.

#include "evolve/episode_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "runner/worker_pool.h"
#include "support/record_bytes.h"

namespace gaitlab {
namespace {

// Copies the eight bytes into an integer so that EXPECT_EQ compares representations. Compared as
// doubles, -0.0 equals 0.0, and a lost sign would pass; a NaN would not even equal itself. The
// memcpy reads the bytes without the undefined behaviour of a pointer cast.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A float argument picks this overload exactly, so weights are compared in their own 32 bits
// instead of being widened to a double first.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Values a decimal or a careless parse would not bring back unchanged.
const std::vector<float> kAwkwardWeights = {
    0.0f,
    -0.0f,
    0.1f,
    -1.0f / 3.0f,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::nextafter(1.0f, 2.0f),
    std::numeric_limits<float>::infinity(),
};

// Every perturbation at once, in numbers a decimal would not bring back.
const Perturbation kAwkwardPerturbation{
    .pushes = {{.at = 1.0 / 3.0, .sideways = -2.0, .forward = 0.1, .duration = 0.1},
               {.at = 14.9, .sideways = 0.0, .forward = -4.0, .duration = 1.0 / 60.0}},
    .slopeDegrees = -6.0 / 7.0,
    .friction = 0.5,
    .mass = 1.2,
    .outputNoise = 0.1,
};

// The loops make 2 bodies x 3 controls x 2 nets x 4 fitnesses x 2 rigids = 96 jobs. The remaining
// settings are not looped over but picked by remainders of the variant number, which mixes short
// and long, empty and filled fields without multiplying the count further.
TEST(EpisodeJob, EveryJobReadsBackExactly) {
    // The limits of the 64-bit fields and a negative generation: the largest seed does not survive
    // a signed reading, and neither 64-bit maximum survives a trip through a double.
    const StartKey keys[] = {
        {0, 0, 0},
        {std::numeric_limits<std::uint64_t>::max(), -1, 19},
        {12345, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
    };
    // Picked by variant % 4; 0.1 and 1.0 / 3.0 have no exact binary form, so a rounding on the way
    // would show in their last bits.
    const double seconds[] = {0.1, 1.0 / 3.0, 20.0, 3600.0};
    // Raised before its first use, so it runs from 1 to 96. Variant 7, for example, is the body
    // "sound" with no control, Lab, Track and not rigid. By its remainders it has the sense set
    // "balance", layers {16, 7}, 3600 seconds, the second key, the awkward perturbation, the
    // awkward weights and command ranges, but no schedule.
    int variant = 0;
    for (const char* body : {"sound", "lab"}) {
        // The optional with no value is a case of its own: it must come back without one, not as
        // either of the two modes.
        for (std::optional<ControlMode> control :
             {std::optional<ControlMode>(), std::optional(ControlMode::Torque),
              std::optional(ControlMode::Target)}) {
            for (NetKind net : {NetKind::Lab, NetKind::Bench}) {
                for (FitnessKind fitness : {FitnessKind::Walk, FitnessKind::Stand,
                                            FitnessKind::Progress, FitnessKind::Track}) {
                    // The innermost loop, so odd variants are the ones that are not rigid and even
                    // ones are rigid; whatever is picked by variant % 2 below goes along with it.
                    for (bool rigid : {false, true}) {
                        ++variant;
                        EpisodeJob job;
                        // Names of different lengths move every field that follows them in the
                        // record, so a reader that counted on fixed places would fail in some
                        // variants.
                        const std::string sense = variant % 3 == 0   ? ""
                                                  : variant % 3 == 1 ? "balance"
                                                                     : "posture";
                        // Every fourth variant has no hidden layers, a count of zero with nothing
                        // after it. Elsewhere the second layer is the variant number, which is at
                        // least 1: a layer of 0 would be refused by decodeJob.
                        const std::vector<int> hidden =
                            variant % 4 == 0 ? std::vector<int>{} : std::vector<int>{16, variant};
                        // Designated initialisers have to keep the order in which the fields are
                        // declared. Commands and schedule are left at their defaults here and
                        // filled in below for some variants only.
                        job.settings = EpisodeSettings{
                            .body = chooseBody(body),
                            .control = control,
                            .sense = sense,
                            .net = net,
                            .hidden = hidden,
                            .fitness = fitness,
                            .travelWeight = variant % 2 == 0 ? 3.0 : 1.0 / 7.0,
                            .fallPrice = variant % 3 == 0 ? 0.0 : 40.0 / 3.0,
                            .seconds = seconds[variant % 4],
                            .rigid = rigid,
                            .perturbation =
                                variant % 2 == 0 ? Perturbation{} : kAwkwardPerturbation,
                        };
                        job.key = keys[variant % 3];
                        // Variants 5, 10, 15 and so on carry no weights at all, so that a count of
                        // zero at the end of the record is read back too.
                        if (variant % 5 != 0) job.weights = kAwkwardWeights;
                        // Ranges and schedule have different periods, 3 and 4, so they occur
                        // together (variant 1), alone (4 has the ranges, 5 the schedule) and not
                        // at all (2). The numbers include a negative zero, the smallest positive
                        // double and the next double above 0.5.
                        if (variant % 3 == 1) {
                            job.settings.commands = {.speedMost = 1.0 / 3.0,
                                                     .speedLeast = -0.0,
                                                     .turnMost = 5e-324,
                                                     .standShare = std::nextafter(0.5, 1.0),
                                                     .holdLeast = 0.1,
                                                     .holdMost = 3600};
                        }
                        // Fields not named keep their defaults, which must come back as well. The
                        // last change is at the largest step an int can hold.
                        if (variant % 4 == 1) {
                            job.settings.schedule = {
                                {.step = 0, .speed = -1e-300},
                                {.step = 7, .speed = 2.0 / 3.0, .turnRate = -0.1},
                                {.step = INT_MAX, .turnRate = 3}};
                        }
                        // The number printed with a failure is enough to work out the whole job,
                        // since every setting follows from it.
                        SCOPED_TRACE("variant " + std::to_string(variant));

                        // Nothing but the encoded string passes from one to the other, as between
                        // two processes.
                        const EpisodeJob back = decodeJob(encodeJob(job));
                        // The record carries the body as its text and the decoder builds a
                        // definition anew, so the two are compared by canonical text.
                        EXPECT_EQ(back.settings.body.definition->canonical,
                                  job.settings.body.definition->canonical);
                        EXPECT_EQ(back.settings.control, control);
                        EXPECT_EQ(back.settings.net, net);
                        EXPECT_EQ(back.settings.sense, sense);
                        EXPECT_EQ(back.settings.hidden, hidden);
                        EXPECT_EQ(back.settings.fitness, fitness);
                        EXPECT_EQ(bitsOf(back.settings.travelWeight),
                                  bitsOf(job.settings.travelWeight));
                        EXPECT_EQ(bitsOf(back.settings.fallPrice),
                                  bitsOf(job.settings.fallPrice));
                        EXPECT_EQ(back.settings.rigid, rigid);
                        // p and q are the perturbations read back and meant; c and d, e and f
                        // below stand in the same order, the one read back first.
                        const Perturbation& p = back.settings.perturbation;
                        const Perturbation& q = job.settings.perturbation;
                        // An assertion that stops the test, because the loop indexes the pushes
                        // read back by the count of those meant; with fewer of them it would read
                        // past the end.
                        ASSERT_EQ(p.pushes.size(), q.pushes.size());
                        for (std::size_t i = 0; i < q.pushes.size(); ++i) {
                            EXPECT_EQ(bitsOf(p.pushes[i].at), bitsOf(q.pushes[i].at));
                            EXPECT_EQ(bitsOf(p.pushes[i].sideways), bitsOf(q.pushes[i].sideways));
                            EXPECT_EQ(bitsOf(p.pushes[i].forward), bitsOf(q.pushes[i].forward));
                            EXPECT_EQ(bitsOf(p.pushes[i].duration), bitsOf(q.pushes[i].duration));
                        }
                        EXPECT_EQ(bitsOf(p.slopeDegrees), bitsOf(q.slopeDegrees));
                        EXPECT_EQ(bitsOf(p.friction), bitsOf(q.friction));
                        EXPECT_EQ(bitsOf(p.mass), bitsOf(q.mass));
                        EXPECT_EQ(bitsOf(p.outputNoise), bitsOf(q.outputNoise));
                        EXPECT_EQ(bitsOf(back.settings.seconds), bitsOf(job.settings.seconds));
                        const CommandRanges& c = back.settings.commands;
                        const CommandRanges& d = job.settings.commands;
                        // The first element names its type, std::pair, and the braced ones after
                        // it are converted to that. A new command range has to be added here by
                        // hand to be compared.
                        for (const auto& [a, b] : {std::pair(c.speedMost, d.speedMost),
                                                   {c.speedLeast, d.speedLeast},
                                                   {c.turnMost, d.turnMost},
                                                   {c.standShare, d.standShare},
                                                   {c.holdLeast, d.holdLeast},
                                                   {c.holdMost, d.holdMost}}) {
                            EXPECT_EQ(bitsOf(a), bitsOf(b));
                        }
                        // Sizes first, and fatally, for the same reason as with the pushes; the
                        // weights below are treated alike.
                        ASSERT_EQ(back.settings.schedule.size(), job.settings.schedule.size());
                        for (std::size_t i = 0; i < job.settings.schedule.size(); ++i) {
                            const CommandChange &e = back.settings.schedule[i],
                                                &f = job.settings.schedule[i];
                            EXPECT_EQ(e.step, f.step);
                            EXPECT_EQ(bitsOf(e.speed), bitsOf(f.speed));
                            EXPECT_EQ(bitsOf(e.turnRate), bitsOf(f.turnRate));
                        }
                        EXPECT_EQ(back.key.runSeed, job.key.runSeed);
                        EXPECT_EQ(back.key.generation, job.key.generation);
                        EXPECT_EQ(back.key.start, job.key.start);
                        ASSERT_EQ(back.weights.size(), job.weights.size());
                        for (std::size_t i = 0; i < job.weights.size(); ++i) {
                            // The index is printed because the weights differ in kind: it tells
                            // whether a denormal, a negative zero or the infinity was changed.
                            EXPECT_EQ(bitsOf(back.weights[i]), bitsOf(job.weights[i])) << i;
                        }
                    }
                }
            }
        }
    }
}

TEST(EpisodeJob, EveryResultReadsBackExactly) {
    // The values are given by position, so they depend on the order of the fields in
    // EpisodeResult; fields left off the end keep their defaults. The rows take in each outcome,
    // numbers at the ends of a double's range, the largest int, and an engine message with its
    // text.
    const EpisodeResult results[] = {
        {0.1, Outcome::Upright, 20.0, 1.0 / 3.0, 0.0, 0},
        {-2.0 - 1e-17, Outcome::Fell, 1.0 / 60.0, -0.0, 12.345678901234567, 7},
        {std::nextafter(1.0, 2.0), Outcome::Flew, 0.5, 5e-324, 1e300, INT_MAX},
        {-0.0, Outcome::Skated, 3.0, -1e-300, 2.0 / 3.0, 1},
        {-20.5, Outcome::Fell, 4.0, 1.5, 2.0, 3, FallDirection::Left},
        {3.0, Outcome::Upright, 20.0, 9.0, 1.0, 14, FallDirection::None},
        {kInvalidFitness, Outcome::Invalid, 7.0 / 60.0, 0.0, 0.0, 0},
        {kInvalidFitness, Outcome::Invalid, 2.0 / 60.0, 0.0, 0.0, 0, FallDirection::None, 3,
         "ODE message 3: LCP internal error, s <= 0 (s=-8.2000e+01)"},
        // How one under commands followed them.
        {12.5, Outcome::Upright, 20.0, 3.0, 1.0, 30, FallDirection::None, 0, "", 1.0 / 3.0, 5e-324,
         1e300, -2.0 / 7.0},
    };
    for (const EpisodeResult& r : results) {
        SCOPED_TRACE(kOutcomeNames.name(r.outcome));
        const EpisodeResult back = decodeResult(encodeResult(r));
        EXPECT_EQ(bitsOf(back.fitness), bitsOf(r.fitness));
        EXPECT_EQ(back.outcome, r.outcome);
        EXPECT_EQ(bitsOf(back.seconds), bitsOf(r.seconds));
        EXPECT_EQ(bitsOf(back.displacement), bitsOf(r.displacement));
        EXPECT_EQ(bitsOf(back.torqueCost), bitsOf(r.torqueCost));
        EXPECT_EQ(back.footLifts, r.footLifts);
        EXPECT_EQ(back.fall, r.fall);
        EXPECT_EQ(back.engineMessages, r.engineMessages);
        EXPECT_EQ(back.firstEngineMessage, r.firstEngineMessage);
        // Only the last row sets these four. In the others they must come back as their defaults,
        // not as something left over from reading.
        EXPECT_EQ(bitsOf(back.speedError), bitsOf(r.speedError));
        EXPECT_EQ(bitsOf(back.headingError), bitsOf(r.headingError));
        EXPECT_EQ(bitsOf(back.path), bitsOf(r.path));
        EXPECT_EQ(bitsOf(back.turned), bitsOf(r.turned));
    }
}

// Passes only if decode throws std::invalid_argument with needle somewhere in its message and the
// message on a single line. Any other exception is not caught here and fails the test by itself.
// The label why is printed with each failure, as the trace of the calling loop is not used.
void expectRefused(const std::function<void()>& decode, const std::string& needle,
                   const std::string& why) {
    try {
        decode();
        ADD_FAILURE() << why << ": accepted";
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(needle), std::string::npos) << why << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << why << ": " << message;
    }
}

// Where a job's fields lie in its record's body: the body file's text (a
// count and its bytes), whether a control is given (1 byte) and which (4),
// the sense set's name (a count and its bytes), net (4), the hidden layers
// (a count and 4 bytes each), fitness (4), the travel weight (8), the fall
// price (8), seconds (8), rigid (1), the
// perturbation (a count of pushes and 32 bytes each; slope, friction, mass,
// noise, 8 each), the command ranges (six numbers, 8 each) and the
// schedule (a count, and 20 bytes a change), the start key's seed, generation and start
// (8 each), the weights' count (8) and the weights (4 each).
struct JobLayout {
    // Each offset is worked out from the one before. With the sense set "balance", one hidden
    // layer and one push, as in DamagedJobIsRefused, and counting from control: sense 4, net 4 + 8
    // + 7 = 19, hidden 23, fitness 35, seconds 55, rigid 63, slope 63 + 1 + 8 + 32 = 104, start
    // 104 + 32 + 48 + 8 + 16 = 208, weightCount 216. The schedule adds its count alone, so the
    // layout holds only for settings whose schedule is empty.
    explicit JobLayout(const EpisodeSettings& s)
        : control(reference::kBodyAt + 8 + s.body.definition->canonical.size() + 1),
          sense(control + 4),
          net(sense + 8 + s.sense.size()),
          hidden(net + 4),
          fitness(hidden + 8 + 4 * s.hidden.size()),
          seconds(fitness + 4 + 8 + 8),  // past the travel weight and the fall price
          rigid(seconds + 8),
          slope(rigid + 1 + 8 + 32 * s.perturbation.pushes.size()),
          // then the command ranges' six numbers and the schedule's count
          start(slope + 32 + 48 + 8 + 16),
          weightCount(start + 8) {}
    // Members are initialised in the order of this declaration, whatever the order in the
    // constructor's list. Since each uses an earlier one, a new offset must stand here after those
    // it is worked out from.
    std::size_t control, sense, net, hidden, fitness, seconds, rigid, slope, start, weightCount;
};

// A job whose figure breaks the engine is an invalid episode scored like any
// other, in the worker that took it: no worker dies, and the jobs after it
// in that worker score as they do anywhere. Body files cannot break it any
// more (their numbers are bounded on reading); a job's perturbations still
// can: masses scaled to nothing, which the engine refuses as the figure is
// built, and a push of 1e300, which overflows its numbers within a step.
TEST(EpisodeJob, AJobThatBreaksTheEngineIsInvalidAndItsWorkerLivesOn) {
    // The two broken jobs are copies of this one and differ from it in a single perturbation, so
    // their invalid outcome can come from nothing else.
    EpisodeJob sound;
    sound.settings.body = chooseBody("sound");
    sound.settings.control = ControlMode::Torque;
    sound.settings.seconds = 1;
    sound.key = StartKey{1, 0, 0};
    // The number of weights follows from the settings, so this comes after the body and the
    // control are set.
    sound.weights.assign(episodeNetwork(sound.settings).shape.weightCount(), 0.5f);
    EpisodeJob weightless = sound;
    weightless.settings.perturbation.mass = 0;
    EpisodeJob flung = sound;
    flung.settings.perturbation.pushes = {{.at = 0, .sideways = 1e300}};

    // Each result carries the pid of the worker that made it.
    WorkerPool pool(
        1, [](const std::string& job) { return runEpisodeJob(job) + std::to_string(::getpid()); });
    // With a single worker the jobs share one process, and each sound job stands after a broken
    // one, so it would show any damage left behind. The checks below rely on this order: even
    // places are broken, odd ones sound.
    const std::vector<std::string> jobs = {encodeJob(weightless), encodeJob(sound),
                                           encodeJob(flung), encodeJob(sound)};
    const std::vector<std::string> results = pool.run(jobs);
    // Worked out in this process, as the standard for the worker's answer and as the length at
    // which each result is split from the pid behind it. The split holds only while all four
    // records are equally long, so a result with an engine message of another length would be cut
    // in the wrong place.
    const std::string expected = runEpisodeJob(jobs[1]);
    const std::string pid = results[0].substr(expected.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        // One pid throughout shows that the same process took all four jobs, not a successor to
        // one that died.
        EXPECT_EQ(results[i].substr(expected.size()), pid) << "job " << i;
        const EpisodeResult result = decodeResult(results[i].substr(0, expected.size()));
        if (i % 2 == 0) {
            EXPECT_EQ(result.outcome, Outcome::Invalid) << "job " << i;
            EXPECT_EQ(result.fitness, kInvalidFitness) << "job " << i;
        } else {
            // The whole record is compared, so the sound episode must score the same to the last
            // bit after a broken one and in another process.
            EXPECT_EQ(results[i].substr(0, expected.size()), expected) << "job " << i;
        }
    }
}

TEST(EpisodeJob, DamagedJobIsRefused) {
    const EpisodeJob job{EpisodeSettings{.body = chooseBody("sound"),
                                         .control = ControlMode::Target,
                                         .sense = "balance",
                                         .hidden = {16},
                                         .perturbation = {.pushes = {{.at = 5, .sideways = 1}}}},
                         StartKey{7, 3, 2},
                         {0.5f, -1.0f}};
    const std::string sound = encodeJob(job);
    // The unaltered record must be accepted, or the refusals below would prove nothing about the
    // changes made to it.
    ASSERT_NO_THROW(decodeJob(sound));
    const JobLayout at(job.settings);
    // Known values are read back at the computed offsets before anything is patched. If the
    // record's layout changes, these stop the test here, instead of letting the cases damage some
    // other field. The 20 is the default length, which the job above does not set.
    ASSERT_EQ(reference::valueAt<double>(sound, at.seconds), 20.0);
    ASSERT_EQ(reference::valueAt<std::int64_t>(sound, at.start), 2);
    ASSERT_EQ(reference::valueAt<std::uint64_t>(sound, at.weightCount), 2u);
    ASSERT_EQ(reference::valueAt<std::int32_t>(sound, at.hidden + 8), 16);
    // For the fields of four bytes, the enumerations and the hidden layers; the type of the value
    // must match the width of the field.
    const auto choice = [&sound](std::size_t where, std::int32_t value) {
        return reference::patched(sound, where, value);
    };
    // The count is eight bytes wide and unsigned, so -1 is given as ~0 and reported as
    // 18446744073709551615.
    const auto weightCount = [&sound, &at](std::uint64_t count) {
        return reference::patched(sound, at.weightCount, count);
    };
    // The sense set's name, "balance", with its first letter changed.
    const auto senseLetter = [&sound, &at](char letter) {
        // The 8 steps over the name's own count. Changing a letter keeps the length, so the fields
        // after it stay where they were and only the lookup of the name can fail.
        return reference::patched(sound, at.sense + 8, letter);
    };
    // The body file's text, its first character (its opening brace) changed.
    const auto bodyByte = [&sound](char byte) {
        return reference::patched(sound, reference::kBodyAt + 8, byte);
    };

    // Each message names the field, so a refusal for another reason does not pass. The weight
    // counts meet two checks: 3 weights need 12 bytes where 8 are left, and 1048577 is within the
    // limit of 16777216 but not within the bytes, while 2^40 is over the limit itself. A push
    // takes 32 bytes and the slope follows the only one, so slope - 32 is that push's time.
    const struct {
        const char* why;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "empty"},
        {"blank", " \n", "not a gaitlab record"},
        {"the text of an earlier version", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n0\n",
         "not a gaitlab record"},
        {"another version", reference::patched(sound, reference::kVersionAt, std::uint32_t{2}),
         "'episode-job' record of version 2"},
        {"a result", encodeResult(EpisodeResult{}), "holds a 'episode-result' record"},
        {"control given 2", reference::patched(sound, at.control - 1, std::uint8_t{2}),
         "controlled: 2 is neither 0 nor 1"},
        {"control 2", choice(at.control, 2), "control: 2 is not one"},
        {"net 2", choice(at.net, 2), "net: 2 is not one"},
        {"fitness 4", choice(at.fitness, 4), "fitness: 4 is not one"},
        {"a hidden layer of 0", choice(at.hidden + 8, 0), "hidden: a layer of an implausible size"},
        {"a hidden layer too large", choice(at.hidden + 8, 5000),
         "hidden: a layer of an implausible size"},
        {"a sense set the body lacks", senseLetter('x'), "has no sense set 'xalance'"},
        {"a body that is not JSON", bodyByte('x'), "episode job's body"},
        {"a body cut short", reference::patched(sound, reference::kBodyAt, std::uint64_t{10}),
         "episode job's body"},
        {"infinite seconds",
         reference::patched(sound, at.seconds, std::numeric_limits<double>::infinity()),
         "seconds: not finite"},
        {"NaN seconds", reference::patched(sound, at.seconds, std::nan("")), "seconds: not finite"},
        {"an infinite slope",
         reference::patched(sound, at.slope, std::numeric_limits<double>::infinity()),
         "slope: not finite"},
        {"a push's NaN time", reference::patched(sound, at.slope - 32, std::nan("")),
         "at: not finite"},
        {"rigid 2", reference::patched(sound, at.rigid, std::uint8_t{2}),
         "rigid: 2 is neither 0 nor 1"},
        {"no start", reference::withBodyCut(sound, at.start - reference::kBodyAt),
         "start: the record ends early"},
        {"no weight count", reference::withBodyCut(sound, at.weightCount - reference::kBodyAt),
         "weights: the record ends early"},
        {"a weight short", weightCount(3), "weights: 3 values of 4 bytes do not fit in the 8 left"},
        {"a weight with a tail", reference::withBodyBytes(sound, "z"),
         "1 bytes after the last field"},
        {"more weights than the bytes", weightCount(1048577), "1048577 values of 4 bytes"},
        {"a weight count no network has", weightCount(std::uint64_t{1} << 40),
         "1099511627776 values where 0 to 16777216 belong"},
        {"a count of -1", weightCount(~std::uint64_t{0}), "18446744073709551615 values"},
    };
    for (const auto& c : cases) {
        expectRefused([&c] { decodeJob(c.bytes); }, c.message, c.why);
    }
}

TEST(EpisodeJob, DamagedResultIsRefused) {
    const std::string sound = encodeResult({1.0, Outcome::Fell, 1.0, 0.0, 0.0, 3});
    ASSERT_NO_THROW(decodeResult(sound));
    // The fitness takes 8 bytes, the outcome 4, and seconds, displacement and torque cost 8 each,
    // which puts the foot lifts at 8 + 4 + 24 = 36. The fall follows at 40, the number of engine
    // messages at 44 and the length of the first message's text at 52.
    constexpr std::size_t kOutcomeAt = reference::kBodyAt + 8;
    constexpr std::size_t kFootLiftsAt = reference::kBodyAt + 36;
    constexpr std::size_t kEngineMessagesAt = reference::kBodyAt + 44;
    // Fell is stored as 1 and the foot lifts were given as 3, so these two confirm the offsets
    // before the cases patch them.
    ASSERT_EQ(reference::valueAt<std::int32_t>(sound, kOutcomeAt), 1);
    ASSERT_EQ(reference::valueAt<std::int32_t>(sound, kFootLiftsAt), 3);
    // Choices are numbered from 0, so 5 is the first value past five of them. A body cut to 36
    // bytes ends just before the foot lifts; one cut to 10 holds the fitness and 2 of the
    // outcome's 4 bytes.
    const struct {
        const char* why;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "empty"},
        {"a job", encodeJob(EpisodeJob{}), "holds a 'episode-job' record"},
        {"outcome 5", reference::patched(sound, kOutcomeAt, std::int32_t{5}),
         "outcome: 5 is not one of the 5 choices"},
        {"outcome -1", reference::patched(sound, kOutcomeAt, std::int32_t{-1}),
         "outcome: -1 is not one"},
        {"negative foot lifts", reference::patched(sound, kFootLiftsAt, std::int32_t{-1}),
         "foot-lifts: -1 is not from 0"},
        {"fall 5", reference::patched(sound, kFootLiftsAt + 4, std::int32_t{5}),
         "fall: 5 is not one of the 5 choices"},
        {"negative engine messages", reference::patched(sound, kEngineMessagesAt, std::int64_t{-1}),
         "engine-messages: -1 is not from 0"},
        {"an engine message longer than the engine writes",
         reference::patched(sound, kEngineMessagesAt + 8, std::uint64_t{1} << 40),
         "first-engine-message"},
        {"fitness with a tail", reference::withBodyBytes(sound, "x"),
         "1 bytes after the last field"},
        {"no foot lifts", reference::withBodyCut(sound, 36), "foot-lifts: the record ends early"},
        {"cut short", reference::withBodyCut(sound, 10), "outcome: the record ends early"},
    };
    for (const auto& c : cases) {
        expectRefused([&c] { decodeResult(c.bytes); }, c.message, c.why);
    }
}

// The frame catches what crossing a pipe or the network could do to the
// bytes.
TEST(EpisodeJob, EveryChangedByteAndEveryTruncationIsRefused) {
    // Small records, since every byte of them is damaged in turn and every shorter length is
    // tried.
    const std::string job = encodeJob(EpisodeJob{EpisodeSettings{}, StartKey{1, 2, 3}, {0.25f}});
    const std::string result = encodeResult({1.0, Outcome::Skated, 2.0, 0.5, 0.25, 1});
    for (const auto& [what, bytes, decode] :
         {std::tuple<std::string, std::string, std::function<void(const std::string&)>>{
              "job", job, [](const std::string& b) { decodeJob(b); }},
          {"result", result, [](const std::string& b) { decodeResult(b); }}}) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::string damaged = bytes;
            // Flips the lowest bit alone, the least a byte can change. In a number such as the
            // weight this gives another plausible value that no check of ranges would refuse, so
            // the refusal has to come from a check over the bytes themselves.
            damaged[i] ^= 0x01;
            EXPECT_THROW(decode(damaged), std::invalid_argument) << what << " byte " << i;
        }
        // Starts from nothing at all and stops one byte short, as the full length is the sound
        // record. Only the type of the exception is checked, since the message depends on where
        // the cut falls.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_THROW(decode(bytes.substr(0, length)), std::invalid_argument)
                << what << " cut to " << length;
        }
    }
}

}  // namespace
}  // namespace gaitlab
