#include "optim/cmaes_state_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "optim/cmaes.h"
#include "objectives.h"

namespace gaitlab {
namespace {

// FNV-1a 64, from its definition.
std::uint64_t referenceFnv(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash;
}

std::vector<double> sphereCosts(const Cmaes::Candidates& candidates) {
    std::vector<double> costs;
    for (const std::vector<double>& x : candidates) {
        costs.push_back(testing::sphere(x));
    }
    return costs;
}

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

TEST(CmaesStateFileTest, FnvMatchesItsPublishedValues) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

TEST(CmaesStateFileTest, ResumedRunIsBitIdenticalToAStraightOne) {
    // Saved and loaded twice: at generation 45, in the first run with a spare
    // normal cached, and at 90, after restarts.
    constexpr int kGenerations = 120;
    Cmaes straight(resumeSettings());
    std::vector<Cmaes::Candidates> straightBatches;
    for (int g = 0; g < kGenerations; ++g) {
        straightBatches.push_back(straight.ask());
        straight.tell(sphereCosts(straightBatches.back()));
    }

    Cmaes resumed(resumeSettings());
    for (int g = 0; g < kGenerations; ++g) {
        if (g == 45 || g == 90) {
            const std::string text = saved(resumed);
            resumed = loaded(text);
            EXPECT_EQ(cmaesStateText(resumed.state()), text);
        }
        if (g == 45) {
            EXPECT_TRUE(resumed.state().sampler.hasSpare);
            EXPECT_EQ(resumed.restarts(), 0);
        }
        if (g == 90) {
            EXPECT_GE(resumed.restarts(), 2);
        }
        const Cmaes::Candidates batch = resumed.ask();
        ASSERT_TRUE(sameBits(batch, straightBatches[g])) << "generation " << g;
        resumed.tell(sphereCosts(batch));
    }
    EXPECT_EQ(cmaesStateText(resumed.state()), cmaesStateText(straight.state()));
}

TEST(CmaesStateFileTest, StateSavedBetweenAskAndTellHandsOutTheSameBatch) {
    Cmaes original(resumeSettings());
    for (int g = 0; g < 7; ++g) {
        original.tell(sphereCosts(original.ask()));
    }
    const Cmaes::Candidates batch = original.ask();
    Cmaes resumed = loaded(saved(original));
    ASSERT_TRUE(sameBits(resumed.ask(), batch));
    original.tell(sphereCosts(batch));
    resumed.tell(sphereCosts(batch));
    EXPECT_EQ(cmaesStateText(resumed.state()), cmaesStateText(original.state()));
}

TEST(CmaesStateFileTest, FreshStateWithNoBestRoundTrips) {
    const Cmaes fresh(resumeSettings());
    const std::string text = saved(fresh);
    EXPECT_NE(text.find("best-cost inf\n"), std::string::npos);
    EXPECT_EQ(cmaesStateText(loaded(text).state()), text);
}

TEST(CmaesStateFileTest, DoublesAreWrittenAsHexFloats) {
    CmaesSettings settings = resumeSettings();
    settings.initialMean = {1.5, -0.0, 0.1, 4.9406564584124654e-324, -1e300};
    const std::string text = saved(Cmaes(settings));
    EXPECT_NE(text.find("initial-mean 0x1.8p+0 -0x0p+0 0x1.999999999999ap-4 "), std::string::npos)
        << text.substr(0, 200);
    const Cmaes back = loaded(text);
    EXPECT_EQ(std::memcmp(back.state().settings.initialMean.data(), settings.initialMean.data(),
                          5 * sizeof(double)),
              0);
}

// A small state with a pending batch, a best and a cached spare (three
// batches of 15 normals).
std::string smallText() {
    CmaesSettings settings;
    settings.dimension = 3;
    settings.populationSize = 5;
    settings.seed = 3;
    Cmaes cmaes(settings);
    for (int g = 0; g < 2; ++g) {
        cmaes.tell(sphereCosts(cmaes.ask()));
    }
    cmaes.ask();
    EXPECT_TRUE(cmaes.state().sampler.hasSpare);
    return cmaesStateText(cmaes.state());
}

void expectRefused(const std::string& text, const std::string& needle, const std::string& label) {
    try {
        loaded(text);
        ADD_FAILURE() << label << ": accepted";
    } catch (const CmaesStateError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << label << ": " << message;
        EXPECT_NE(message.find(needle), std::string::npos) << label << ": " << message;
    }
}

TEST(CmaesStateFileTest, EveryTruncationIsRefused) {
    const std::string text = smallText();
    ASSERT_NO_THROW(loaded(text));
    for (std::size_t length = 0; length < text.size(); ++length) {
        expectRefused(text.substr(0, length),
                      "CMA-ES state file: ", "cut to " + std::to_string(length));
    }
}

TEST(CmaesStateFileTest, EveryChangedByteIsRefused) {
    const std::string text = smallText();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        expectRefused(damaged, "CMA-ES state file: ", "byte " + std::to_string(i));
    }
}

TEST(CmaesStateFileTest, OtherFilesAndVersionsAreRefused) {
    const std::string text = smallText();
    expectRefused("", "not a CMA-ES state file", "empty");
    expectRefused("hello\n", "not a CMA-ES state file", "other file");
    std::string other = text;
    other.replace(other.find(" 1\n"), 3, " 2\n");
    expectRefused(other, "version '2'", "version 2");
    expectRefused(text + "\n", "no checksum line", "blank line after the checksum");
}

// Replaces the line that starts with `key` (and a blank) by `line`, then
// writes a checksum that matches, so that only the reader's own checks can
// refuse the result.
std::string edited(const std::string& text, const std::string& key, const std::string& line) {
    const std::size_t start = text.find("\n" + key + " ") + 1;
    EXPECT_NE(start, 0u) << key;
    const std::size_t end = text.find('\n', start);
    std::string body = text.substr(0, text.rfind("checksum "));
    body.replace(start, end - start, line);
    char checksum[40];
    std::snprintf(checksum, sizeof checksum, "checksum %016llx\n",
                  static_cast<unsigned long long>(referenceFnv(body)));
    return body + checksum;
}

struct EditCase {
    const char* name;
    const char* key;
    const char* line;
    const char* message;
};

void PrintTo(const EditCase& row, std::ostream* out) { *out << row.name; }

class StateFileEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(StateFileEditTest, IsRefusedDespiteAGoodChecksum) {
    const EditCase& c = GetParam();
    expectRefused(edited(smallText(), c.key, c.line), c.message, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateFileEditTest,
    ::testing::Values(
        EditCase{"negative sigma", "sigma", "sigma -0x1p+0", "step size is not positive"},
        EditCase{"zero sigma", "sigma", "sigma 0x0p+0", "step size is not positive"},
        EditCase{"infinite sigma", "sigma", "sigma inf", "not a hexadecimal float"},
        EditCase{"NaN sigma", "sigma", "sigma nan", "not a hexadecimal float"},
        EditCase{"decimal sigma", "sigma", "sigma 0.5", "not a hexadecimal float"},
        EditCase{"two signs", "sigma", "sigma 0x-1p+0", "not a hexadecimal float"},
        EditCase{"trailing junk", "sigma", "sigma 0x1p+0x", "not a hexadecimal float"},
        EditCase{"population of one", "lambda", "lambda 1", "lambda: '1' is not an integer"},
        EditCase{"more pending than lambda", "lambda", "lambda 6", "neither none nor lambda"},
        EditCase{"larger dimension", "dimension", "dimension 4", "initial-sigma"},
        EditCase{"huge dimension", "dimension", "dimension 16384",
                 "fewer values than its size needs"},
        EditCase{"dimension not a number", "dimension", "dimension two", "dimension: 'two'"},
        EditCase{"negative generation", "generation", "generation -1", "generation: '-1'"},
        EditCase{"run longer than all", "run-generation", "run-generation 99",
                 "run generation out of range"},
        EditCase{"restart reason without restart", "last-restart", "last-restart collapse",
                 "restart count and last restart reason disagree"},
        EditCase{"unknown restart reason", "last-restart", "last-restart sideways",
                 "unknown reason 'sideways'"},
        EditCase{"zero axis length", "axis-lengths", "axis-lengths 0x0p+0 0x1p+0 0x1p+0",
                 "axis length is not positive"},
        EditCase{"missing value", "path-c", "path-c 0x1p+0",
                 "path-c: 'best-cost' is not a hexadecimal float"},
        EditCase{"extra value", "stall-generation", "stall-generation 1 2", "expected 'sampler'"},
        EditCase{"best solution of another length", "best-solution", "best-solution 1 0x1p+0",
                 "best cost and best solution disagree"},
        EditCase{"sampler all zeros", "sampler", "sampler 0x0 0x0 0x0 0x0 0 0x0p+0", "all zeros"},
        EditCase{"seed without 0x", "seed", "seed 3", "not a hexadecimal word"},
        EditCase{"control bytes", "seed", "seed \r\t\x01", "seed: '\?\?\?'"},
        EditCase{"restarts flag of 2", "restarts", "restarts 2", "restarts: '2'"},
        EditCase{"negative collapse tolerance", "collapse-tolerance", "collapse-tolerance -0x1p+0",
                 "settings: collapse tolerance"}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CmaesStateFileTest, TrailingValuesAreRefused) {
    const std::string text = smallText();
    std::string body = text.substr(0, text.rfind("checksum ")) + "0x1p+0\n";
    char checksum[40];
    std::snprintf(checksum, sizeof checksum, "checksum %016llx\n",
                  static_cast<unsigned long long>(referenceFnv(body)));
    expectRefused(body + checksum, "unexpected values after the last field", "trailing value");
}

TEST(CmaesStateFileTest, UnwritableStreamIsReported) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_THROW(writeCmaesState(out, Cmaes(resumeSettings()).state()), CmaesStateError);
}

}  // namespace
}  // namespace gaitlab
