// The generation loop and its checkpoint: how many processes score a
// generation must not change a bit of it, and a checkpoint must bring a run
// back exactly where it stopped.

#include "evolve/evolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "evolve/episode_job.h"
#include "evolve/robustness_suite.h"
#include "io/record.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "support/process.h"
#include "support/record_bytes.h"

namespace gaitlab {
namespace {

// Doubles are compared by their bit patterns because == is too loose and too strict here: it takes
// -0.0 and 0.0 as equal and a NaN as unequal to itself. Copying the bytes with memcpy keeps the
// conversion clear of the aliasing rules that a pointer cast would break.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The same for a whole weight vector, one 32-bit word per float, so a float must be 4 bytes wide.
// Two vectors of different lengths come out unequal too, which lets one EXPECT_EQ check count and
// contents.
std::vector<std::uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) std::memcpy(&bits[i], &values[i], 4);
    return bits;
}

// Compares field by field, floating-point fields by their bits, so that a failure names the field
// that differs. The wall seconds are included: callers comparing two separate runs must feed both
// the same wall times.
void expectSameCheckpoint(const Checkpoint& a, const Checkpoint& b) {
    EXPECT_EQ(a.settingsDigest, b.settingsDigest);
    EXPECT_EQ(a.generation, b.generation);
    EXPECT_EQ(a.evaluations, b.evaluations);
    EXPECT_EQ(bitsOf(a.wallSeconds), bitsOf(b.wallSeconds));
    EXPECT_EQ(bitsOf(a.bestEver), bitsOf(b.bestEver));
    EXPECT_EQ(bitsOf(a.bestEverWeights), bitsOf(b.bestEverWeights));
    EXPECT_EQ(a.optimizerState, b.optimizerState);
    EXPECT_EQ(bitsOf(a.bestValidated), bitsOf(b.bestValidated));
    EXPECT_EQ(bitsOf(a.bestValidatedWeights), bitsOf(b.bestValidatedWeights));
    EXPECT_EQ(a.walkedGenerations, b.walkedGenerations);
    EXPECT_EQ(bitsOf(a.workSeconds), bitsOf(b.workSeconds));
    // This one is an ASSERT because the loop below indexes both lists by the size of the first.
    // With unequal sizes it leaves this helper, though not the test that called it.
    ASSERT_EQ(a.searches.size(), b.searches.size());
    for (std::size_t i = 0; i < a.searches.size(); ++i) {
        SCOPED_TRACE("search " + std::to_string(i));
        const SearchCheckpoint &x = a.searches[i], &y = b.searches[i];
        EXPECT_EQ(x.going, y.going);
        EXPECT_EQ(x.generation, y.generation);
        EXPECT_EQ(bitsOf(x.workSeconds), bitsOf(y.workSeconds));
        EXPECT_EQ(bitsOf(x.bestEver), bitsOf(y.bestEver));
        EXPECT_EQ(bitsOf(x.bestValidated), bitsOf(y.bestValidated));
        EXPECT_EQ(x.walkedGenerations, y.walkedGenerations);
        EXPECT_EQ(x.optimizerState, y.optimizerState);
    }
}

// Everything a generation decides; the wall time is the one field that may
// differ between two runs of it.
void expectSameRecord(const GenerationRecord& a, const GenerationRecord& b) {
    // Counters and outcome tallies are compared directly, scores by their bits, so a sum taken in
    // another order that rounds differently in the last place already counts as a difference.
    EXPECT_EQ(a.generation, b.generation);
    EXPECT_EQ(a.evaluations, b.evaluations);
    EXPECT_EQ(bitsOf(a.best), bitsOf(b.best));
    EXPECT_EQ(bitsOf(a.mean), bitsOf(b.mean));
    EXPECT_EQ(bitsOf(a.median), bitsOf(b.median));
    EXPECT_EQ(bitsOf(a.worst), bitsOf(b.worst));
    EXPECT_EQ(bitsOf(a.bestMinimum), bitsOf(b.bestMinimum));
    EXPECT_EQ(bitsOf(a.stepSize), bitsOf(b.stepSize));
    EXPECT_EQ(bitsOf(a.bestEver), bitsOf(b.bestEver));
    EXPECT_EQ(a.fell, b.fell);
    EXPECT_EQ(a.flew, b.flew);
    EXPECT_EQ(a.skated, b.skated);
    EXPECT_EQ(a.invalid, b.invalid);
    EXPECT_EQ(a.populationSize, b.populationSize);
    EXPECT_EQ(a.restarts, b.restarts);
    EXPECT_EQ(bitsOf(a.validated), bitsOf(b.validated));
    EXPECT_EQ(bitsOf(a.validatedBestEver), bitsOf(b.validatedBestEver));
}

// A tiny run; a validating one has every training perturbation too.
RunSettings tinyRun(Algorithm algorithm, bool validating = false) {
    // Kept small because the tests run many generations: 4 candidates on 2 starts make 8 training
    // episodes of half a second each. A validating run adds 2 candidates on 3 starts, 6 more, for
    // 14 a generation. Some tests write the population of 4 and the seed of 3 as literals, so
    // changing them here means changing those too.
    RunSettings settings;
    settings.algorithm = algorithm;
    settings.episode.seconds = 0.5;
    settings.starts = 2;
    settings.populationSize = 4;
    settings.seed = 3;
    if (validating) {
        settings.validated = 2;
        settings.validationStarts = 3;
        settings.training = TrainingPerturbations{
            .pushSize = 3, .slopeDegrees = 6, .massFraction = 0.2, .outputNoise = 0.05};
    }
    return settings;
}

// Holds values that a decimal, narrowed or text-minded format would lose. The refusal test builds
// on this exact content: it expects this generation number and seven best-ever weights at fixed
// offsets, so a weight added or removed here moves what it patches.
Checkpoint sampleCheckpoint() {
    Checkpoint c;
    c.settingsDigest = 0xfedcba9876543210ull;
    // Larger than 4294967295, as is the evaluation count below, so a counter squeezed into 32 bits
    // would not come back.
    c.generation = 12345678901LL;
    c.evaluations = 98765432109LL;
    c.wallSeconds = 0.1;
    c.bestEver = -1.0 / 3.0;
    // Seven weights, each hard in its own way: both zeros, which only their bits tell apart,
    // fractions with no exact binary form, the smallest subnormal, the largest finite float and
    // the next float after 1. All are finite, because the parser refuses weights that are not.
    c.bestEverWeights = {0.0f,
                         -0.0f,
                         0.1f,
                         -1.0f / 3.0f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         std::nextafter(1.0f, 2.0f)};
    c.bestValidated = -0.0;
    c.bestValidatedWeights = {std::numeric_limits<float>::lowest(), 0.25f, -0.0f};
    // An optimiser's state is a record of any kind to the checkpoint: lines,
    // blanks, a NUL byte and a magic of its own must all come back as they
    // were.
    static const char kState[] = "some-state 1\n  indented\tand tabbed \n\x89GLR\r\n\x1a\n\0end";
    // beginRecord gives the position that endRecord needs to close the record, so the payload has
    // to be appended between the two calls and the same start handed back.
    const std::size_t start = beginRecord(c.optimizerState, RecordKind{"some-state", 7});
    // The length is given explicitly because the text holds a NUL byte; an append that looked for
    // the terminator would stop there and drop "end". Taking 1 off the array size leaves out only
    // the literal's own terminator.
    c.optimizerState.append(kState, sizeof kState - 1);
    endRecord(c.optimizerState, start);
    return c;
}

// A checkpoint of a GA run after a generation, whose optimiser state is real.
Checkpoint geneticCheckpoint() {
    SerialRunner serial(runEpisodeJob);
    // An empty Checkpoint starts a run from the beginning. One generation has to be scored before
    // the checkpoint is taken, so that it holds a state the genetic optimiser reached by itself.
    Evolution evolution(tinyRun(Algorithm::Genetic), Checkpoint{});
    evolution.runGeneration(serial, 0);
    return evolution.checkpoint();
}

TEST(Checkpoint, ReadsBackBitForBit) {
    // An Evolution that has run nothing still gives a checkpoint, one with no best yet. It joins
    // the cases below because a run may be saved at that point.
    const Checkpoint fresh = Evolution(tinyRun(Algorithm::Cmaes), Checkpoint{}).checkpoint();
    // Makes sure this case really carries an infinite score: minus infinity is a legal best ever,
    // while an infinite weight is refused.
    ASSERT_EQ(fresh.bestEver, -std::numeric_limits<double>::infinity());
    const struct {
        const char* why;
        Checkpoint checkpoint;
    } cases[] = {
        {"awkward values", sampleCheckpoint()},
        {"a run whose training episodes lengthen",
         [] {
             Checkpoint c = sampleCheckpoint();
             c.walkedGenerations = 1234567890123LL;
             return c;
         }()},
        {"a run before its first generation", fresh},
        {"nothing at all", Checkpoint{}},
        {"a run of several searches, one stopped",
         [] {
             // With several searches each keeps its own optimiser state and its own count of
             // walked generations. The top-level state is therefore moved into the search that
             // goes on and both top-level fields are emptied, the shape the turn-taking test also
             // finds in a real run.
             Checkpoint c = sampleCheckpoint();
             c.workSeconds = 1e7 / 3;
             SearchCheckpoint lengthening;
             lengthening.generation = 77;
             lengthening.workSeconds = 0.1;
             lengthening.bestEver = std::numeric_limits<double>::lowest();
             lengthening.bestValidated = -0.0;
             lengthening.walkedGenerations = 3;
             lengthening.optimizerState = c.optimizerState;
             // A stopped search keeps its score but holds no optimiser state, so the default empty
             // string is left in place and has to survive the trip as empty.
             SearchCheckpoint stopped;
             stopped.going = false;
             stopped.bestValidated = 12.5;
             c.searches = {lengthening, stopped};
             c.optimizerState.clear();
             c.walkedGenerations.reset();
             return c;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string bytes = checkpointRecord(c.checkpoint);
        const Checkpoint back = parseCheckpoint(bytes);
        expectSameCheckpoint(back, c.checkpoint);
        // Encoding the parsed checkpoint again must give the same bytes. This also catches a field
        // that the record carries and the parser drops but that the comparison above does not
        // list.
        EXPECT_EQ(checkpointRecord(back), bytes);
    }
}

// Refusal means more than a throw: the message must start with "checkpoint: ", contain the given
// text and stay on one line. An exception of another type is not caught here and fails the test
// through the framework. The label goes into each message because callers run many cases in a row.
void expectRefused(const std::string& bytes, const std::string& needle, const std::string& label) {
    try {
        parseCheckpoint(bytes);
        ADD_FAILURE() << label << ": accepted";
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(message.rfind("checkpoint: ", 0), 0u) << label << ": " << message;
        EXPECT_NE(message.find(needle), std::string::npos) << label << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << label << ": " << message;
    }
}

TEST(Checkpoint, DamagedOrTruncatedBytesAreRefused) {
    const struct {
        const char* why;
        Checkpoint checkpoint;
    } cases[] = {
        {"awkward values", sampleCheckpoint()},
        {"a run whose training episodes lengthen",
         [] {
             Checkpoint c = sampleCheckpoint();
             c.walkedGenerations = 1234567890123LL;
             return c;
         }()},
        {"a GA run", geneticCheckpoint()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string bytes = checkpointRecord(c.checkpoint);
        // Every byte carries information.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // A fresh copy for each byte keeps the damage to a single flipped bit, the smallest
            // change there is; flipping in place would pile the changes up. The genetic case
            // brings a nested optimiser record, whose bytes are covered in the same way.
            std::string damaged = bytes;
            damaged[i] ^= 0x01;
            EXPECT_THROW(parseCheckpoint(damaged), std::invalid_argument) << "byte " << i;
        }
        // Goes from the empty string to one byte short of the whole, so cuts inside the header,
        // inside a number and between two fields are all tried.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_THROW(parseCheckpoint(bytes.substr(0, length)), std::invalid_argument)
                << "cut to " << length << " bytes";
        }
    }
}

// Body offsets: the settings' digest (8 bytes), generation (8), evaluations
// (8), wall seconds (8), best ever (8), then the best weights' count and
// values (4 each).
constexpr std::size_t kGenerationAt = reference::kBodyAt + 8;
// Five fields of 8 bytes come before it, hence 40. The count itself is 8 bytes wide.
constexpr std::size_t kWeightCountAt = reference::kBodyAt + 40;

TEST(Checkpoint, FieldsNoRunCouldWriteAreRefused) {
    const std::string bytes = checkpointRecord(sampleCheckpoint());
    // The offsets are written by hand, so they are checked against known values first. If the
    // layout moved, the cases below would patch some other field and their messages would mislead.
    ASSERT_EQ(reference::valueAt<std::int64_t>(bytes, kGenerationAt), 12345678901LL);
    ASSERT_EQ(reference::valueAt<std::uint64_t>(bytes, kWeightCountAt), 7u);
    // These three are built as checkpoints and encoded normally, unlike the patched ones. The
    // encoder has to write such values without objecting, since the refusal is expected from the
    // parser.
    Checkpoint nonFinite = sampleCheckpoint();
    nonFinite.bestEverWeights[3] = std::numeric_limits<float>::infinity();
    Checkpoint nan = sampleCheckpoint();
    nan.bestEverWeights[0] = std::nanf("");
    Checkpoint negative = sampleCheckpoint();
    negative.evaluations = -1;
    // Steps over the 8-byte count, seven weights of 4 bytes and the one-byte flag that says a
    // state is held: 40 + 8 + 28 + 1 puts the nested record 77 bytes into the body. The flag is
    // the byte just before it, which the flag case patches at stateAt - 1.
    const std::size_t stateAt = kWeightCountAt + 8 + 7 * 4 + 1;

    // Each expected message names the field at fault, so a changed record has to get as far as
    // that field's own check. Two limits apply to a count: 100000000000 exceeds the cap of
    // 16777216, while 1000 is under the cap but needs 4000 bytes that are not there. In the kind
    // case two NULs pad the shorter name to the 10 bytes it replaces. The version byte is changed
    // without sealing the record again, so the version must be judged before the contents are
    // checked.
    const struct {
        const char* why;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a negative generation", reference::patched(bytes, kGenerationAt, std::int64_t{-2}),
         "generation: -2 is not from 0"},
        {"negative evaluations", checkpointRecord(negative), "evaluations: -1 is not from 0"},
        {"an infinite weight", checkpointRecord(nonFinite), "value 3 is not finite"},
        {"a NaN weight", checkpointRecord(nan), "value 0 is not finite"},
        // Refused before anything is allocated.
        {"10^11 weights", reference::patched(bytes, kWeightCountAt, std::uint64_t{100000000000}),
         "best-ever-weights: 100000000000 values where 0 to 16777216 belong"},
        {"more weights than bytes", reference::patched(bytes, kWeightCountAt, std::uint64_t{1000}),
         "best-ever-weights: 1000 values of 4 bytes do not fit"},
        {"a held state cut short", reference::withBodyCut(bytes, stateAt - reference::kBodyAt + 20),
         "optimizer-state: the record ends early"},
        {"an optimiser state longer than the checkpoint",
         reference::patched(bytes, stateAt + reference::kNestedLengthAt, std::uint64_t{1} << 40),
         "optimizer-state: a record of 1099511627776 bytes does not fit"},
        {"a byte after the state", reference::withBodyBytes(bytes, std::string(1, '\0')),
         "1 bytes after the last field"},
        {"a flag of 2", reference::patched(bytes, stateAt - 1, std::uint8_t{2}),
         "optimizer-state-held: 2 is neither 0 nor 1"},
        {"another kind",
         reference::sealed(std::string(bytes).replace(8, 10, std::string("ga-state\0\0", 10))),
         "holds a 'ga-state' record, not a 'checkpoint'"},
        {"an earlier version", bytes.substr(0, 24) + '\x02' + bytes.substr(25),
         "'checkpoint' record of version 2; this build reads version 6"},
        {"empty", "", "empty"},
        {"a text file", "generation,evaluations\n", "not a gaitlab record"},
    };
    for (const auto& c : cases) expectRefused(c.bytes, c.message, c.why);
}

// A checkpoint in the text format of earlier versions is named for what it
// is, never read as damage or as anything else. The fixture is a whole run
// directory that such a version wrote.
TEST(Checkpoint, TheEarlierTextFormatIsRefusedByName) {
    const std::string text =
        process::readFile(std::string(GAITEVOLVE_TEST_DATA) + "/ga_run_text_format_1/checkpoint");
    // Confirms that the fixture is in the old format before its refusal is tested; any other file
    // would be refused for another reason.
    ASSERT_EQ(text.rfind("gaitevolve-checkpoint 1\n", 0), 0u);
    expectRefused(text, "written by an earlier gaitevolve (text format 1)", "text format 1");
    // The old header line is 24 bytes long, so 30 bytes keep it and six bytes more. The header
    // alone must be enough to name the format, even in a file cut short.
    expectRefused(text.substr(0, 30), "written by an earlier gaitevolve (text format 1)",
                  "its first line");
}

struct Scored {
    std::vector<Evolution::Generation> generations;
    Checkpoint checkpoint;
};

// Wall time is passed as 0 for each generation, so two runs can be compared through their
// checkpoints, wall seconds included. The evolution is taken by reference and moves on by count
// generations; the checkpoint is taken once, after the last.
Scored runGenerations(Evolution& evolution, JobRunner& runner, int count) {
    Scored scored;
    for (int g = 0; g < count; ++g)
        scored.generations.push_back(evolution.runGeneration(runner, 0));
    scored.checkpoint = evolution.checkpoint();
    return scored;
}

// The sizes are asserted first because both lists are indexed together. Records alone would not
// show which candidate won, so the weights and the new-best and new-champion flags are compared as
// well.
void expectSameGenerations(const Scored& a, const Scored& b) {
    ASSERT_EQ(a.generations.size(), b.generations.size());
    for (std::size_t g = 0; g < a.generations.size(); ++g) {
        SCOPED_TRACE("generation " + std::to_string(g));
        expectSameRecord(a.generations[g].record, b.generations[g].record);
        EXPECT_EQ(bitsOf(a.generations[g].bestWeights), bitsOf(b.generations[g].bestWeights));
        EXPECT_EQ(a.generations[g].newBestEver, b.generations[g].newBestEver);
        EXPECT_EQ(a.generations[g].newChampion, b.generations[g].newChampion);
        EXPECT_EQ(bitsOf(a.generations[g].championWeights),
                  bitsOf(b.generations[g].championWeights));
    }
    expectSameCheckpoint(a.checkpoint, b.checkpoint);
}

struct RunKind {
    Algorithm algorithm;
    bool validating;
};

// Runs each TEST_P body once for every RunKind listed at the end, so both algorithms are covered
// with validation and without it.
class EvolutionTest : public ::testing::TestWithParam<RunKind> {
  protected:
    RunSettings settings() const { return tinyRun(GetParam().algorithm, GetParam().validating); }
};

TEST_P(EvolutionTest, WorkersScoreExactlyAsTheSerialRunnerDoes) {
    // The this-> is needed: inside its own initialiser the name settings already means the new
    // variable, which hides the method.
    const RunSettings settings = this->settings();
    SerialRunner serial(runEpisodeJob);
    WorkerPool pool(2, runEpisodeJob);
    // Each runner gets an evolution of its own from the same settings, as sharing one would make
    // the second run continue the first. Two generations are scored because the second depends on
    // how the optimiser took in the first one's scores; a result handed back in the wrong order
    // would show there at the latest.
    Evolution here(settings, Checkpoint{});
    Evolution forked(settings, Checkpoint{});
    const Scored a = runGenerations(here, serial, 2);
    const Scored b = runGenerations(forked, pool, 2);
    expectSameGenerations(a, b);
}

// A record is what its candidates scored: the best weights, replayed on the
// generation's starts (as training perturbed them), give the recorded best
// and best minimum again.
TEST_P(EvolutionTest, RecordsWhatTheBestCandidateScores) {
    const RunSettings settings = this->settings();
    // Zero for the kinds that do not validate, 2 * 3 = 6 for the others. Evaluations add up over
    // the run, so after the second generation the record should say 2 * (8 + 0) = 16 or 2 * (8 +
    // 6) = 28.
    const int validationEpisodes = settings.validated * settings.validationStarts;
    SerialRunner serial(runEpisodeJob);
    Evolution evolution(settings, Checkpoint{});
    double bestEver = -std::numeric_limits<double>::infinity();
    for (long long g = 0; g < 2; ++g) {
        SCOPED_TRACE("generation " + std::to_string(g));
        const Evolution::Generation generation = evolution.runGeneration(serial, 1.5);
        const GenerationRecord& r = generation.record;
        EXPECT_EQ(r.generation, g);
        EXPECT_EQ(r.evaluations, (g + 1) * (4 * 2 + validationEpisodes));
        EXPECT_EQ(r.populationSize, 4);
        EXPECT_EQ(r.wallSeconds, 1.5);
        // A training episode counts under at most one of these outcomes, and one that ends well
        // under none, hence a bound and not an equality. Validation episodes are not allowed for
        // in it.
        EXPECT_LE(r.fell + r.flew + r.skated + r.invalid, 4 * 2);
        EXPECT_GE(r.best, r.median);
        EXPECT_GE(r.median, r.worst);
        EXPECT_GE(r.best, r.mean);
        EXPECT_GE(r.mean, r.worst);

        double mean = 0, minimum = std::numeric_limits<double>::infinity();
        for (int k = 0; k < settings.starts; ++k) {
            // Seed, generation and start number together fix an episode: the same key picks the
            // start and, a little below, its perturbation. That is what makes a replay outside the
            // evolution possible.
            const StartKey key{settings.seed, g, k};
            EpisodeSettings episode = settings.episode;
            episode.perturbation = trainingPerturbation(settings.training, key, episode.seconds);
            const EpisodeResult result = runEpisode(episode, generation.bestWeights, key);
            mean += result.fitness / settings.starts;
            minimum = std::min(minimum, result.fitness);
        }
        EXPECT_EQ(bitsOf(r.best), bitsOf(mean));
        EXPECT_EQ(bitsOf(r.bestMinimum), bitsOf(minimum));

        // Has to be checked before the local best is raised on the next line. The tie counts as a
        // new best, and the first generation meets minus infinity, so it is one whatever it
        // scores.
        EXPECT_EQ(generation.newBestEver, r.best >= bestEver);
        bestEver = std::max(bestEver, r.best);
        EXPECT_EQ(r.bestEver, bestEver);
        const Checkpoint checkpoint = evolution.checkpoint();
        // The record carries the number of the generation just scored, the checkpoint that of the
        // next one to run, so they differ by one.
        EXPECT_EQ(checkpoint.generation, g + 1);
        EXPECT_EQ(checkpoint.evaluations, r.evaluations);
        EXPECT_EQ(checkpoint.bestEver, bestEver);
    }
}

// Standing 0.5 s is the most a stand episode of 0.5 s scores, and every
// quiet candidate reaches it: the later of two tied bests is kept.
TEST(EvolutionChampion, ALaterBestThatTiesTheBestEverReplacesIt) {
    RunSettings settings = tinyRun(Algorithm::Cmaes);
    settings.episode.fitness = FitnessKind::Stand;
    // A small first step keeps the candidates close to where the optimiser starts, so they differ
    // in their weights but hardly in how they behave.
    settings.initialSigma = 0.01;
    SerialRunner serial(runEpisodeJob);
    Evolution evolution(settings, Checkpoint{});
    const Evolution::Generation first = evolution.runGeneration(serial, 0);
    const Evolution::Generation second = evolution.runGeneration(serial, 0);
    // The two asserts secure the premise: equal scores from different weights. Without a tie, or
    // with the same weights twice, the checks below could not tell which of the two was kept.
    ASSERT_EQ(first.record.best, second.record.best);
    ASSERT_NE(first.bestWeights, second.bestWeights);
    EXPECT_TRUE(second.newBestEver);
    EXPECT_EQ(evolution.checkpoint().bestEverWeights, second.bestWeights);
    // Without validation the champion is that best.
    EXPECT_TRUE(second.newChampion);
    EXPECT_EQ(second.championWeights, second.bestWeights);
    EXPECT_EQ(second.championScore, second.record.best);
}

// Recomputes a validation score apart from the evolution. Each fitness is divided by the number of
// starts before it is added; with 3 starts this can round differently from dividing the sum, and
// callers compare the result bit for bit, so the form of the arithmetic matters.
double validatedMean(const RunSettings& settings, const std::vector<float>& weights) {
    double mean = 0;
    for (int k = 0; k < settings.validationStarts; ++k) {
        // A fixed generation number stands in the key, so each generation's candidates are
        // validated on the same starts and their scores can be compared across the run.
        const StartKey key{settings.seed, kValidationGeneration, k};
        EpisodeSettings episode = settings.episode;
        if (settings.validation == Validation::Perturbed) {
            episode.perturbation =
                trainingPerturbation(settings.training, key, settings.episode.seconds);
        } else if (settings.validation == Validation::Sturdy) {
            // Start k gets test k modulo the number of tests, so the list begins again when there
            // are more starts than tests.
            const std::vector<SuiteTest> tests = sturdyTests();
            episode.perturbation =
                suitePerturbation(tests[k % tests.size()], key, settings.episode.seconds);
        }
        mean += runEpisode(episode, weights, key).fitness / settings.validationStarts;
    }
    return mean;
}

// The champion is the best, on the validation starts, of each generation's
// best by training score, and stays until one validates as well or better.
// The starts are the plain task, each under the training ranges'
// perturbations, or the sturdy tests in turn; either way training goes
// exactly as without validation.
TEST(EvolutionChampion, IsTheBestValidatedOfTheBestTrainedSoFar) {
    // The reference run trains under the same perturbations and only leaves out validation. Any
    // difference in its training scores would then have to come from validation itself.
    RunSettings unvalidated = tinyRun(Algorithm::Cmaes, true);
    unvalidated.validated = 0;
    Evolution plainRun(unvalidated, Checkpoint{});
    std::vector<GenerationRecord> trained;
    SerialRunner serial(runEpisodeJob);
    for (int g = 0; g < 4; ++g) trained.push_back(plainRun.runGeneration(serial, 0).record);
    // Indexed by the value of the Validation enumerator, so the three kinds must stay numbered 0
    // to 2, with the plain one at 0 for the comparisons at the end.
    std::vector<double> champions[3];
    for (const Validation validation :
         {Validation::Plain, Validation::Perturbed, Validation::Sturdy}) {
        SCOPED_TRACE(kValidationNames.name(validation));
        RunSettings settings = tinyRun(Algorithm::Cmaes, true);
        settings.validation = validation;
        Evolution evolution(settings, Checkpoint{});
        double champion = -std::numeric_limits<double>::infinity();
        std::vector<float> championWeights;
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE("generation " + std::to_string(g));
            const Evolution::Generation generation = evolution.runGeneration(serial, 0);
            const GenerationRecord& r = generation.record;
            // Validation must not disturb what the optimiser draws or learns; if it did, the
            // scores would part from the reference run by the second generation.
            EXPECT_EQ(bitsOf(r.best), bitsOf(trained[g].best));
            EXPECT_EQ(bitsOf(r.mean), bitsOf(trained[g].mean));
            // The best trained is among those validated.
            EXPECT_GE(r.validated, validatedMean(settings, generation.bestWeights));
            EXPECT_EQ(generation.newChampion, r.validated >= champion);
            if (generation.newChampion) {
                EXPECT_EQ(bitsOf(validatedMean(settings, generation.championWeights)),
                          bitsOf(r.validated));
                EXPECT_EQ(generation.championScore, r.validated);
                champion = r.validated;
                championWeights = generation.championWeights;
            }
            EXPECT_EQ(r.validatedBestEver, champion);
            champions[static_cast<int>(validation)].push_back(r.validated);
            const Checkpoint checkpoint = evolution.checkpoint();
            EXPECT_EQ(checkpoint.bestValidated, champion);
            EXPECT_EQ(checkpoint.bestValidatedWeights, championWeights);
        }
    }
    // The perturbations reach the validation episodes.
    EXPECT_NE(champions[0], champions[1]);
    // The lists hold the validated score of each of the four generations, so one differing
    // generation is enough to show that the perturbations took effect.
    EXPECT_NE(champions[0], champions[2]);
}

// Searches take turns by work; whenever each still going has had its
// round, the better half by champion goes on.
TEST(EvolutionSearches, TakeTurnsByWorkAndTheBetterHalfGoesOnAtEachRoundsEnd) {
    // With validation a search's champion is judged by its validated score, without it by its
    // training score. Both have to drive the halving.
    for (const bool validating : {true, false}) {
        SCOPED_TRACE(validating ? "validating" : "by training score");
        RunSettings settings = tinyRun(Algorithm::Cmaes, validating);
        settings.searches = 5;
        settings.searchRoundHours = 0.002;
        Evolution evolution(settings, Checkpoint{});
        SerialRunner serial(runEpisodeJob);
        // The test keeps its own tally of work and of the searches still going, and predicts from
        // it which search is due and when a round ends.
        std::vector<double> work(5, 0);
        std::vector<bool> going(5, true);
        std::vector<std::vector<int>> rounds;
        for (int g = 0; g < 60; ++g) {
            SCOPED_TRACE("generation " + std::to_string(g));
            const Evolution::Generation generation = evolution.runGeneration(serial, 0);
            const int search = generation.record.search;
            ASSERT_TRUE(going[search]);
            for (int i = 0; i < 5; ++i) {
                if (going[i]) {
                    // The search that was given the turn must have had the least work of those
                    // still going, measured before this generation is added. A tie is allowed.
                    EXPECT_GE(work[i], work[search]) << "search " << i;
                }
            }
            work[search] += generation.workSeconds;
            // Compared within a few units in the last place and not bit for bit, as the total may
            // have been added up in another order.
            EXPECT_DOUBLE_EQ(generation.record.workHours,
                             std::accumulate(work.begin(), work.end(), 0.0) / 3600);
            EXPECT_EQ(generation.record.searchChampion, evolution.searchScore(search));
            // A round ends at 0.002 h each, then 0.006, then 0.014 (the
            // first round's length, then twice it more, then four times).
            const double roundEnd = 0.002 * 3600 * ((2 << rounds.size()) - 1);
            double least = std::numeric_limits<double>::infinity();
            int left = 0;
            for (int i = 0; i < 5; ++i) {
                if (going[i]) {
                    least = std::min(least, work[i]);
                    ++left;
                }
            }
            // A round ends once the search with the least work has reached the round's mark, which
            // means that each one has. With a single search left nothing more can stop, however
            // much it works.
            EXPECT_EQ(!generation.stopped.empty(), left > 1 && least >= roundEnd);
            if (generation.stopped.empty()) continue;
            // Rounding up keeps the odd one: 5 left gives 3, 3 gives 2 and 2 gives 1.
            EXPECT_EQ(generation.goingOn.size(), static_cast<std::size_t>((left + 1) / 2));
            EXPECT_EQ(generation.goingOn.size() + generation.stopped.size(),
                      static_cast<std::size_t>(left));
            for (const int kept : generation.goingOn) {
                for (const int dropped : generation.stopped) {
                    EXPECT_GE(evolution.searchScore(kept), evolution.searchScore(dropped));
                }
            }
            // Done only after the checks above, which need the searches as they stood when the
            // round ended. The length of rounds then sets the next mark.
            for (const int dropped : generation.stopped) going[dropped] = false;
            rounds.push_back(generation.goingOn);
        }
        // Five searches, then three, two, one.
        ASSERT_EQ(rounds.size(), 3u);
        EXPECT_EQ(std::count(going.begin(), going.end(), true), 1);
        const Checkpoint checkpoint = evolution.checkpoint();
        ASSERT_EQ(checkpoint.searches.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(checkpoint.searches[i].going, going[i]);
            // Only a search that still goes on needs its optimiser again, so a stopped one has
            // given up its state.
            EXPECT_EQ(checkpoint.searches[i].optimizerState.empty(), !going[i]);
        }
        EXPECT_TRUE(checkpoint.optimizerState.empty());
    }
}

// The first of several searches is the run of one search, until another
// search's generation comes between.
TEST(EvolutionSearches, TheFirstIsTheRunOfOneSearchAndTheOthersDrawTheirOwn) {
    SerialRunner serial(runEpisodeJob);
    RunSettings one = tinyRun(Algorithm::Cmaes, true);
    RunSettings three = one;
    three.searches = 3;
    Evolution alone(one, Checkpoint{}), together(three, Checkpoint{});
    const GenerationRecord first = alone.runGeneration(serial, 0).record;
    const GenerationRecord same = together.runGeneration(serial, 0).record;
    EXPECT_EQ(same.search, 0);
    EXPECT_EQ(bitsOf(same.best), bitsOf(first.best));
    EXPECT_EQ(bitsOf(same.validated), bitsOf(first.validated));
    const GenerationRecord other = together.runGeneration(serial, 0).record;
    // The first search now has work behind it and the other two have none, so the turn passes on,
    // to the lower number of the tied pair.
    EXPECT_EQ(other.search, 1);
    EXPECT_NE(bitsOf(other.best), bitsOf(first.best));
    // Seeds must differ between the searches of one run, and also between runs for the same
    // search; otherwise two runs with neighbouring seeds could share a search.
    EXPECT_NE(searchSeed(3, 1), searchSeed(3, 2));
    EXPECT_NE(searchSeed(3, 1), searchSeed(4, 1));
}

// Ramped perturbations start from none: the first generation of training
// episodes at their first length is the unperturbed run's, bit for bit.
TEST(EvolutionRamp, TheFirstShortEpisodesAreUnperturbed) {
    const auto firstGeneration = [](bool ramp, bool perturbed) {
        RunSettings settings = tinyRun(Algorithm::Cmaes, true);
        settings.validated = 0;
        // Replacing the whole structure must come before the three lines below, since it would
        // wipe the episode length and ramp that they set.
        if (!perturbed) settings.training = TrainingPerturbations{};
        settings.training.firstSeconds = 0.25;
        settings.training.secondsGenerations = 100;
        settings.training.ramp = ramp;
        SerialRunner serial(runEpisodeJob);
        return Evolution(settings, Checkpoint{}).runGeneration(serial, 0).record;
    };
    const GenerationRecord plain = firstGeneration(false, false);
    const GenerationRecord ramped = firstGeneration(true, true);
    EXPECT_EQ(bitsOf(ramped.best), bitsOf(plain.best));
    EXPECT_EQ(bitsOf(ramped.mean), bitsOf(plain.mean));
    // The control: without the ramp the same perturbations do change the mean. Otherwise the two
    // matches above would also hold if perturbations never reached the episodes.
    EXPECT_NE(bitsOf(firstGeneration(false, true).mean), bitsOf(plain.mean));
}

// A candidate that validates as well as the champion is scored on more
// validation starts before it may replace it, and the champion's score is
// its mean over all of them: one good draw of three starts is not enough.
TEST(EvolutionChampion, IsConfirmedOnMoreValidationStarts) {
    // Episodes of 4 s, long enough for starts to differ in their falls.
    RunSettings settings = tinyRun(Algorithm::Cmaes, true);
    settings.episode.seconds = 4;
    settings.validationStarts = 2;
    settings.confirmationStarts = 4;
    const int starts = settings.validationStarts, more = settings.confirmationStarts;
    // Comes to 4 * 2 + 2 * 2 = 12 episodes in a generation. One with a contender runs 4 more, 16
    // in all, which is how the test sees whether a confirmation took place.
    const long long trainingAndValidation = 4 * 2 + settings.validated * starts;
    // Validation uses start numbers 0 and 1 and confirmation goes on with 2 to 5, so no start
    // counts twice in the combined mean.
    const auto meanOver = [&settings](const std::vector<float>& weights, int first, int count) {
        double mean = 0;
        for (int k = first; k < first + count; ++k) {
            const StartKey key{settings.seed, kValidationGeneration, k};
            mean += runEpisode(settings.episode, weights, key).fitness / count;
        }
        return mean;
    };
    SerialRunner serial(runEpisodeJob);
    Evolution evolution(settings, Checkpoint{});
    double champion = -std::numeric_limits<double>::infinity();
    long long evaluations = 0;
    int confirmed = 0, kept = 0;
    for (int g = 0; g < 10; ++g) {
        SCOPED_TRACE("generation " + std::to_string(g));
        const Evolution::Generation generation = evolution.runGeneration(serial, 0);
        const GenerationRecord& r = generation.record;
        // Only the short validation decides who contends, but it is held against a champion score
        // that already covers all six starts. Minus infinity makes the first generation a
        // contender.
        const bool contender = r.validated >= champion;
        EXPECT_EQ(r.evaluations - evaluations, trainingAndValidation + (contender ? more : 0));
        evaluations = r.evaluations;
        confirmed += contender;
        EXPECT_TRUE(contender || !generation.newChampion);
        if (generation.newChampion) {
            const std::vector<float>& w = generation.championWeights;
            EXPECT_EQ(bitsOf(meanOver(w, 0, starts)), bitsOf(r.validated));
            // Weights each mean by its number of starts. With 2.0 over the two validation starts
            // and 1.4 over the four others it gives (4.0 + 5.6) / 6 = 1.6, less than the short
            // validation promised. The steps are kept in this order because the result is compared
            // by its bits.
            const double all =
                (meanOver(w, 0, starts) * starts + meanOver(w, starts, more) * more) /
                (starts + more);
            EXPECT_EQ(bitsOf(generation.championScore), bitsOf(all));
            EXPECT_GE(all, champion);
            champion = all;
        } else {
            // Counts the contenders that the further starts turned away. The champion's score then
            // stays as it was, which the two checks below confirm.
            kept += contender;
        }
        EXPECT_EQ(r.validatedBestEver, champion);
        EXPECT_EQ(evolution.checkpoint().bestValidated, champion);
    }
    // The fixture shows both ways a confirmation goes (3 contenders, one
    // kept out).
    EXPECT_GT(confirmed - kept, 1);
    EXPECT_GT(kept, 0);
}

TEST_P(EvolutionTest, ContinuesFromItsCheckpointExactly) {
    const RunSettings settings = this->settings();
    SerialRunner serial(runEpisodeJob);
    Evolution straight(settings, Checkpoint{});
    const Scored all = runGenerations(straight, serial, 3);

    Evolution first(settings, Checkpoint{});
    runGenerations(first, serial, 1);
    // The checkpoint goes through its bytes and back, so anything the optimiser needs that the
    // record leaves out would make the resumed run drift from the straight one.
    Evolution resumed(settings, parseCheckpoint(checkpointRecord(first.checkpoint())));
    const Scored rest = runGenerations(resumed, serial, 2);

    Scored tail;
    // The resumed run yields only the second and third generations, so the first is dropped from
    // the straight run to line them up. The final checkpoint is compared whole, since its totals
    // must count the generation run before the stop.
    tail.generations.assign(all.generations.begin() + 1, all.generations.end());
    tail.checkpoint = all.checkpoint;
    expectSameGenerations(rest, tail);
}

INSTANTIATE_TEST_SUITE_P(Runs, EvolutionTest,
                         ::testing::Values(RunKind{Algorithm::Cmaes, false},
                                           RunKind{Algorithm::Genetic, false},
                                           RunKind{Algorithm::Cmaes, true},
                                           RunKind{Algorithm::Genetic, true}),
                         [](const auto& info) {
                             // Test names must be unique within the suite and each algorithm
                             // appears twice, so the validating runs need a suffix.
                             return std::string(kAlgorithmNames.name(info.param.algorithm)) +
                                    (info.param.validating ? "_validating_perturbed" : "");
                         });

}  // namespace
}  // namespace gaitlab
