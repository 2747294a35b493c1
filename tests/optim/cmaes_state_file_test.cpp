/*
 * Checks that an optimiser saved with writeCmaesState and rebuilt from readCmaesState carries on
 * bit for bit like one that was never interrupted, and that damaged or inconsistent records end in
 * a one-line RecordError. Most tests go through saved() and loaded(), and compare whole states by
 * comparing their records from cmaesStateRecord. The refusal tests start from the record of
 * smallState() and either alter its bytes, which tests the frame, or alter the state before it is
 * written, which tests the checks on the contents.
 */
#include "optim/cmaes_state_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "objectives.h"
#include "optim/cmaes.h"
#include "support/record_bytes.h"

namespace gaitlab {
namespace {

// Keeps the candidates' order, because tell() receives bare costs and can match them to candidates
// only by position.
std::vector<double> sphereCosts(const Cmaes::Candidates& candidates) {
    std::vector<double> costs;
    for (const std::vector<double>& x : candidates) {
        costs.push_back(testing::sphere(x));
    }
    return costs;
}

// Compares bytes rather than values, so 0.0 and -0.0 count as different. The lengths are compared
// first, which keeps memcmp inside both vectors.
bool sameBits(const Cmaes::Candidates& a, const Cmaes::Candidates& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size() ||
            std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(double)) != 0) {
            return false;
        }
    }
    return true;
}

// Five dimensions and a population of 7: 35 normals per generation, so the
// sampler carries a spare across every other generation. The loose collapse
// tolerance makes IPOP restart within the runs below.
CmaesSettings resumeSettings() {
    CmaesSettings settings;
    settings.dimension = 5;
    settings.initialMean = {1.0, -2.0, 0.5, 3.0, -1.0};
    settings.initialSigma = 0.8;
    settings.populationSize = 7;
    settings.seed = 2024;
    settings.restarts = true;
    settings.collapseTolerance = 1e-2;
    return settings;
}

std::string saved(const Cmaes& cmaes) {
    std::ostringstream out;
    writeCmaesState(out, cmaes.state());
    return out.str();
}

Cmaes loaded(const std::string& text) {
    std::istringstream in(text);
    return Cmaes(readCmaesState(in));
}

TEST(CmaesStateFileTest, ResumedRunIsBitIdenticalToAStraightOne) {
    // Saved and loaded twice: at generation 45, in the first run with a spare
    // normal cached, and at 90, after restarts.
    constexpr int kGenerations = 120;
    // The uninterrupted run comes first and keeps each batch as the reference for the resumed one.
    Cmaes straight(resumeSettings());
    std::vector<Cmaes::Candidates> straightBatches;
    for (int g = 0; g < kGenerations; ++g) {
        straightBatches.push_back(straight.ask());
        straight.tell(sphereCosts(straightBatches.back()));
    }

    Cmaes resumed(resumeSettings());
    for (int g = 0; g < kGenerations; ++g) {
        // The swap happens before ask(), so exactly g generations are complete and no batch is
        // pending. At g = 45 the sampler has drawn 45 x 35 = 1575 normals, an odd number, which is
        // why a spare is left over.
        if (g == 45 || g == 90) {
            const std::string text = saved(resumed);
            resumed = loaded(text);
            EXPECT_EQ(cmaesStateRecord(resumed.state()), text);
        }
        // These checks guard the test itself: if the settings or the restart rules change, it
        // fails here instead of quietly no longer covering a cached spare or a restarted run.
        if (g == 45) {
            EXPECT_TRUE(resumed.state().sampler.hasSpare);
            EXPECT_EQ(resumed.restarts(), 0);
        }
        if (g == 90) {
            EXPECT_GE(resumed.restarts(), 2);
        }
        const Cmaes::Candidates batch = resumed.ask();
        // Stops at the first batch that differs, since each later batch depends on the costs of
        // this one.
        ASSERT_TRUE(sameBits(batch, straightBatches[g])) << "generation " << g;
        resumed.tell(sphereCosts(batch));
    }
    // The batches cannot show what the last tell() changed, so the complete final states are
    // compared as well.
    EXPECT_EQ(cmaesStateRecord(resumed.state()), cmaesStateRecord(straight.state()));
}

TEST(CmaesStateFileTest, StateSavedBetweenAskAndTellHandsOutTheSameBatch) {
    Cmaes original(resumeSettings());
    for (int g = 0; g < 7; ++g) {
        original.tell(sphereCosts(original.ask()));
    }
    // The sampler has already moved past this batch. The resumed optimiser must therefore hand out
    // the stored candidates; drawing again would give different ones.
    const Cmaes::Candidates batch = original.ask();
    Cmaes resumed = loaded(saved(original));
    ASSERT_TRUE(sameBits(resumed.ask(), batch));
    original.tell(sphereCosts(batch));
    resumed.tell(sphereCosts(batch));
    EXPECT_EQ(cmaesStateRecord(resumed.state()), cmaesStateRecord(original.state()));
}

// Before the first tell() the best cost is infinite and the best solution empty. The reader has to
// accept that pair, although it refuses an infinite mean or step size.
TEST(CmaesStateFileTest, FreshStateWithNoBestRoundTrips) {
    const Cmaes fresh(resumeSettings());
    const std::string bytes = saved(fresh);
    const Cmaes back = loaded(bytes);
    EXPECT_EQ(back.bestCost(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(back.bestSolution().empty());
    EXPECT_EQ(cmaesStateRecord(back.state()), bytes);
}

TEST(CmaesStateFileTest, DoublesReadBackBitForBit) {
    CmaesSettings settings = resumeSettings();
    // Values that a conversion could spoil: a negative zero, a fraction with no exact binary form,
    // the smallest subnormal and a very large magnitude.
    settings.initialMean = {1.5, -0.0, 0.1, 4.9406564584124654e-324, -1e300};
    const Cmaes back = loaded(saved(Cmaes(settings)));
    // EXPECT_EQ on the values would miss a lost sign of zero, because -0.0 == 0.0.
    EXPECT_EQ(std::memcmp(back.state().settings.initialMean.data(), settings.initialMean.data(),
                          5 * sizeof(double)),
              0);
}

// A small state with a pending batch, a best and a cached spare (three
// batches of 15 normals).
CmaesState smallState() {
    CmaesSettings settings;
    settings.dimension = 3;
    settings.populationSize = 5;
    settings.seed = 3;
    Cmaes cmaes(settings);
    for (int g = 0; g < 2; ++g) {
        cmaes.tell(sphereCosts(cmaes.ask()));
    }
    // This ask() has no tell(), so five candidates stay pending. The edit cases below rely on
    // them, for instance when lambda becomes 6 or a pending candidate loses a value.
    cmaes.ask();
    EXPECT_TRUE(cmaes.state().sampler.hasSpare);
    return cmaes.state();
}

std::string smallRecord() { return cmaesStateRecord(smallState()); }

// Passes only if loading throws a RecordError whose message is a single line and contains
// `needle`. An exception of another type is not caught here and fails the test. The label tells
// apart the many calls made from loops.
void expectRefused(const std::string& bytes, const std::string& needle, const std::string& label) {
    try {
        loaded(bytes);
        ADD_FAILURE() << label << ": accepted";
    } catch (const RecordError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << label << ": " << message;
        EXPECT_NE(message.find(needle), std::string::npos) << label << ": " << message;
    }
}

TEST(CmaesStateFileTest, EveryTruncationIsRefused) {
    const std::string bytes = smallRecord();
    // If the whole record did not load, the refusals below would prove nothing about truncation.
    ASSERT_NO_THROW(loaded(bytes));
    // Runs from the empty string up to one byte short of the full record.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        expectRefused(bytes.substr(0, length),
                      "CMA-ES state file: ", "cut to " + std::to_string(length));
    }
}

TEST(CmaesStateFileTest, EveryChangedByteIsRefused) {
    const std::string bytes = smallRecord();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        // Flipping the lowest bit is certain to change the byte, whatever its value, so no round
        // of the loop tests an undamaged record.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        expectRefused(damaged, "CMA-ES state file: ", "byte " + std::to_string(i));
    }
}

TEST(CmaesStateFileTest, OtherFilesAndVersionsAreRefused) {
    const std::string bytes = smallRecord();
    expectRefused("", "empty", "empty");
    expectRefused("hello\n", "not a gaitlab record", "other file");
    // The version is read before the checksum: a later format may check
    // otherwise.
    std::string other = bytes;
    other[reference::kVersionAt] = 3;
    expectRefused(other, "version 3", "version 3");
    std::string kind = bytes;
    // The explicit length of 11 carries the three NUL bytes along with the eight letters; without
    // it the text would end at the first NUL, shortening the record and shifting all that follows.
    kind.replace(reference::kKindAt, 11, "ga-state\0\0\0", 11);
    // Sealed again after the edit, so that the answer must be about the kind and not about altered
    // bytes.
    expectRefused(reference::sealed(kind), "holds a 'ga-state' record", "another kind");
    expectRefused(bytes + '\n', "1 bytes after the record's end", "a byte after the checksum");
    // The first lines of the text this format replaced.
    expectRefused("gaitlab-cmaes-state 1\ndimension 3\n", "earlier gaitevolve (text format 1)",
                  "text format 1");
}

// One way to spoil a good state: `edit` is applied to a fresh smallState(), `message` is a
// fragment the refusal must contain, and `name` serves both as the failure label and, after
// clean-up, as the test's name.
struct EditCase {
    const char* name;
    std::function<void(CmaesState&)> edit;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of its bytes.
void PrintTo(const EditCase& row, std::ostream* out) { *out << row.name; }

class StateFileEditTest : public ::testing::TestWithParam<EditCase> {};

// The writer takes any state; these are records with a sound frame whose
// contents only the reader's own checks can refuse.
TEST_P(StateFileEditTest, IsRefusedDespiteAGoodChecksum) {
    const EditCase& c = GetParam();
    // Each case builds its own state, so one edit cannot carry over into the next. The record is
    // made after the edit, and its checksum therefore covers the spoiled value.
    CmaesState state = smallState();
    c.edit(state);
    expectRefused(cmaesStateRecord(state), c.message, c.name);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Several rows sit on either side of a limit. A dimension of 16384 is still in range and fails
// only at the next field, whose 3 values no longer match, while 16385 is refused at once. A lambda
// of 6 is valid in itself but disagrees with the 5 pending candidates, and a run generation of 99
// exceeds the 2 generations told. NaN has a row of its own because it compares false with
// everything, so a test for sigma <= 0 would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateFileEditTest,
    ::testing::Values(
        EditCase{"negative sigma", [](CmaesState& s) { s.sigma = -1; },
                 "step size is not positive"},
        EditCase{"zero sigma", [](CmaesState& s) { s.sigma = 0; }, "step size is not positive"},
        EditCase{"infinite sigma", [](CmaesState& s) { s.sigma = kInf; },
                 "step size is not positive"},
        EditCase{"NaN sigma", [](CmaesState& s) { s.sigma = std::nan(""); },
                 "step size is not positive"},
        EditCase{"population of one", [](CmaesState& s) { s.lambda = 1; },
                 "lambda: 1 is not from 2 to"},
        EditCase{"more pending than lambda", [](CmaesState& s) { s.lambda = 6; },
                 "neither none nor lambda"},
        EditCase{"larger dimension", [](CmaesState& s) { s.settings.dimension = 4; },
                 "initial-mean: 3 values where 4 belong"},
        EditCase{"huge dimension", [](CmaesState& s) { s.settings.dimension = 16384; },
                 "initial-mean: 3 values where 16384 belong"},
        EditCase{"dimension out of range", [](CmaesState& s) { s.settings.dimension = 16385; },
                 "dimension: 16385 is not from 1 to 16384"},
        EditCase{"negative generation", [](CmaesState& s) { s.generation = -1; },
                 "generation: -1 is not from 0"},
        EditCase{"run longer than all", [](CmaesState& s) { s.runGeneration = 99; },
                 "run generation out of range"},
        EditCase{"restart reason without restart",
                 [](CmaesState& s) { s.lastRestart = RestartReason::Collapse; },
                 "restart count and last restart reason disagree"},
        EditCase{"unknown restart reason",
                 [](CmaesState& s) { s.lastRestart = static_cast<RestartReason>(7); },
                 "last-restart: 7 is not one of the 4 choices"},
        EditCase{"unknown restart mean",
                 [](CmaesState& s) { s.settings.restartMean = static_cast<RestartMean>(-1); },
                 "restart-mean: -1 is not one of the 2 choices"},
        EditCase{"zero axis length", [](CmaesState& s) { s.axisLengths[0] = 0; },
                 "axis length is not positive"},
        EditCase{"infinite mean", [](CmaesState& s) { s.mean[1] = kInf; },
                 "a value of the distribution is not finite"},
        EditCase{"missing value", [](CmaesState& s) { s.pathC.resize(2); },
                 "path-c: 2 values where 3 belong"},
        EditCase{"extra value", [](CmaesState& s) { s.pathC.conservativeResize(4); },
                 "path-c: 4 values where 3 belong"},
        EditCase{"short pending candidate", [](CmaesState& s) { s.pending[2].pop_back(); },
                 "pending: 2 values where 3 belong"},
        EditCase{"best solution of another length", [](CmaesState& s) { s.bestSolution.resize(1); },
                 "best cost and best solution disagree"},
        EditCase{"sampler all zeros",
                 [](CmaesState& s) {
                     s.sampler.words = {0, 0, 0, 0};
                 },
                 "all zeros"},
        EditCase{"sampler spare not finite", [](CmaesState& s) { s.sampler.spare = kInf; },
                 "sampler-spare: not finite"},
        EditCase{"negative collapse tolerance",
                 [](CmaesState& s) { s.settings.collapseTolerance = -1; },
                 "settings: collapse tolerance"}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        // Test names may hold only letters, digits and underscores, so "NaN sigma" becomes
        // "NaN_sigma". Row names must still differ after this change, as GoogleTest rejects
        // duplicates.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast matters where char is signed: isalnum is undefined for negative values
            // other than EOF.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

// Body offsets of a three-dimensional state: the dimension (4 bytes), the
// initial mean's count (8) and values (3 x 8), the initial sigma (8), the
// population size (4), the seed (8), then the restarts flag.
constexpr std::size_t kInitialMeanCountAt = reference::kBodyAt + 4;
// The flag lies 56 bytes into the body. The 24 holds only for three initial-mean values, so
// another dimension in smallState() would move it.
constexpr std::size_t kRestartsAt = reference::kBodyAt + 4 + 8 + 24 + 8 + 4 + 8;

TEST(CmaesStateFileTest, HandPatchedFieldsAreRefused) {
    const std::string bytes = smallRecord();
    // Both offsets are checked against known contents, a count of 3 and a cleared flag. If the
    // layout changes, the test stops here rather than patching some other field.
    ASSERT_EQ(reference::valueAt<std::uint64_t>(bytes, kInitialMeanCountAt), 3u);
    ASSERT_EQ(bytes[kRestartsAt], 0);
    // A count no memory could hold is refused before anything is allocated.
    expectRefused(reference::patched(bytes, kInitialMeanCountAt, std::uint64_t{100000000000}),
                  "initial-mean: 100000000000 values where 3 belong", "10^11 values");
    // Needs a byte patch because the state's own flag is a bool, which leaves an edit case no way
    // to store a 2.
    expectRefused(reference::patched(bytes, kRestartsAt, std::uint8_t{2}),
                  "restarts: 2 is neither 0 nor 1", "restarts flag of 2");
    // Leaves two of the dimension's four bytes.
    expectRefused(reference::withBodyCut(bytes, 2), "dimension: the record ends early",
                  "fields cut short");
    // Leaves the dimension, the count and one double: three values need 24 bytes and only 8
    // remain.
    expectRefused(reference::withBodyCut(bytes, 4 + 8 + 8),
                  "initial-mean: 3 values of 8 bytes do not fit in the 8 left", "values cut short");
}

TEST(CmaesStateFileTest, TrailingValuesAreRefused) {
    // The extra bytes are put inside the body, unlike the newline appended after the checksum
    // earlier, so the reader must notice that its last field did not use up the body.
    expectRefused(reference::withBodyBytes(smallRecord(), std::string(8, '\0')),
                  "8 bytes after the last field", "trailing value");
}

TEST(CmaesStateFileTest, UnwritableStreamIsReported) {
    std::ostringstream out;
    // With badbit set, writes fail silently, since a stream throws nothing by default. The
    // RecordError can come only from writeCmaesState checking the stream.
    out.setstate(std::ios::badbit);
    EXPECT_THROW(writeCmaesState(out, Cmaes(resumeSettings()).state()), RecordError);
}

}  // namespace
}  // namespace gaitlab
