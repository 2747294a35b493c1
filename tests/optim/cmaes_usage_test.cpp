// What a caller can get wrong, and what it can rely on between calls.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "optim/cmaes.h"
#include "optim/cmaes_state_file.h"

namespace gaitlab {
namespace {

// Checks the contract between Cmaes and its caller: which settings the constructor refuses, which
// tells are refused, and what repeated or seeded asks return. The settings cases each spoil one
// field of an otherwise valid set and expect an exception. The remaining tests drive ask and tell
// with costs from costsOf, then compare batches bit by bit with sameBits or whole states through
// cmaesStateRecord, so that even a last-bit difference counts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Leaves the population at its default, which for n = 3 is 4 + floor(3 ln 3) = 7; tests that build
// cost vectors by hand rely on that size.
CmaesSettings settingsFor(int dimension, std::uint64_t seed = 1) {
    CmaesSettings settings;
    settings.dimension = dimension;
    settings.seed = seed;
    return settings;
}

// A bowl with its minimum at 0.3 in every coordinate, steeper in later ones. It depends on the
// candidates alone, so equal batches get equal costs.
std::vector<double> costsOf(const Cmaes::Candidates& candidates) {
    std::vector<double> costs;
    for (const std::vector<double>& x : candidates) {
        double sum = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sum += (i + 1.0) * (x[i] - 0.3) * (x[i] - 0.3);
        }
        costs.push_back(sum);
    }
    return costs;
}

// Stricter than ==: memcmp tells 0.0 from -0.0 and accepts identical NaNs. Sizes are compared
// first so that memcmp cannot read past the shorter vector.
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

struct SettingsCase {
    const char* name;
    // Applied to valid settings of dimension 3, so a refusal can be put down to this change. A
    // case about mean values therefore needs three entries, or its length would be refused
    // instead.
    std::function<void(CmaesSettings&)> change;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SettingsCase;
// without it a failure would print the struct's raw bytes.
void PrintTo(const SettingsCase& row, std::ostream* out) { *out << row.name; }

class BadSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(BadSettingsTest, AreRefusedWithOneLine) {
    CmaesSettings settings = settingsFor(3);
    GetParam().change(settings);
    try {
        Cmaes cmaes(settings);
        // FAIL records the failure and returns from the test, so the handler below sees just what
        // the constructor throws.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::strchr(error.what(), '\n'), nullptr);
        EXPECT_NE(std::strstr(error.what(), "CMA-ES settings"), nullptr) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsTest,
    ::testing::Values(
        SettingsCase{"zero dimension", [](CmaesSettings& s) { s.dimension = 0; }},
        SettingsCase{"negative dimension", [](CmaesSettings& s) { s.dimension = -2; }},
        SettingsCase{"mean too short",
                     [](CmaesSettings& s) {
                         s.initialMean = {1.0, 2.0};
                     }},
        SettingsCase{"mean not finite",
                     [](CmaesSettings& s) {
                         s.initialMean = {1.0, kNaN, 0.0};
                     }},
        SettingsCase{"zero sigma", [](CmaesSettings& s) { s.initialSigma = 0.0; }},
        SettingsCase{"negative sigma", [](CmaesSettings& s) { s.initialSigma = -0.1; }},
        SettingsCase{"infinite sigma", [](CmaesSettings& s) { s.initialSigma = kInf; }},
        SettingsCase{"NaN sigma", [](CmaesSettings& s) { s.initialSigma = kNaN; }},
        SettingsCase{"population of one", [](CmaesSettings& s) { s.populationSize = 1; }},
        SettingsCase{"negative population", [](CmaesSettings& s) { s.populationSize = -4; }},
        SettingsCase{"negative collapse tolerance",
                     [](CmaesSettings& s) { s.collapseTolerance = -1e-3; }},
        SettingsCase{"negative stall generations",
                     [](CmaesSettings& s) { s.stallGenerations = -1; }},
        SettingsCase{"NaN stall tolerance", [](CmaesSettings& s) { s.stallTolerance = kNaN; }},
        SettingsCase{"condition limit of one", [](CmaesSettings& s) { s.maxCondition = 1.0; }}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
        // gtest accepts only letters, digits and underscores here, so "mean too short" becomes
        // mean_too_short. Names must stay distinct after the replacement, since duplicates are
        // rejected.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CmaesUsageTest, DefaultsStartAtZeroWithTheDefaultPopulation) {
    const Cmaes cmaes(settingsFor(5));
    EXPECT_EQ(cmaes.mean(), Eigen::VectorXd::Zero(5));
    EXPECT_EQ(cmaes.populationSize(), 8);  // 4 + floor(3 ln 5)
    EXPECT_EQ(cmaes.generation(), 0);
    EXPECT_EQ(cmaes.evaluations(), 0);
    EXPECT_EQ(cmaes.restarts(), 0);
    EXPECT_EQ(cmaes.lastRestartReason(), RestartReason::None);
    EXPECT_EQ(cmaes.bestCost(), kInf);
    EXPECT_TRUE(cmaes.bestSolution().empty());
}

TEST(CmaesUsageTest, TellWithoutAskIsRefused) {
    Cmaes cmaes(settingsFor(3));
    EXPECT_THROW(cmaes.tell(std::vector<double>(6, 1.0)), std::invalid_argument);
    cmaes.tell(costsOf(cmaes.ask()));
    EXPECT_THROW(cmaes.tell(std::vector<double>(6, 1.0)), std::invalid_argument)
        << "a second tell for one ask";
}

TEST(CmaesUsageTest, WrongTellsAreRefusedAndLeaveTheStateAsItWas) {
    Cmaes cmaes(settingsFor(3));
    const Cmaes::Candidates candidates = cmaes.ask();  // lambda 7
    // The record serves as a snapshot of the state, so one string comparison shows whether a
    // refused tell changed anything saved in it.
    const std::string before = cmaesStateRecord(cmaes.state());
    Cmaes::Candidates shortOne = candidates;
    shortOne[2].pop_back();
    Cmaes::Candidates notFinite = candidates;
    notFinite[4][1] = kNaN;
    const Cmaes::Candidates missingOne(candidates.begin(), candidates.end() - 1);

    EXPECT_THROW(cmaes.tell(std::vector<double>(6, 1.0)), std::invalid_argument);
    EXPECT_THROW(cmaes.tell(std::vector<double>(8, 1.0)), std::invalid_argument);
    EXPECT_THROW(cmaes.tell(std::vector<double>{}), std::invalid_argument);
    // Seven costs are right for this batch, which leaves the candidates as the sole reason for
    // this refusal and the two after it.
    EXPECT_THROW(cmaes.tell(missingOne, std::vector<double>(7, 1.0)), std::invalid_argument);
    EXPECT_THROW(cmaes.tell(shortOne, std::vector<double>(7, 1.0)), std::invalid_argument);
    EXPECT_THROW(cmaes.tell(notFinite, std::vector<double>(7, 1.0)), std::invalid_argument);
    EXPECT_EQ(cmaesStateRecord(cmaes.state()), before);

    // The refused tells must not use up the batch: it can still be answered properly without
    // another ask.
    cmaes.tell(costsOf(candidates));
    EXPECT_EQ(cmaes.generation(), 1);
}

TEST(CmaesUsageTest, AskingAgainBeforeTellingReturnsTheSameBatch) {
    Cmaes cmaes(settingsFor(4));
    const Cmaes::Candidates first = cmaes.ask();
    const SamplerState sampler = cmaes.state().sampler;
    EXPECT_TRUE(sameBits(cmaes.ask(), first));
    // An unchanged sampler shows that the second ask drew no random numbers; otherwise the batch
    // could match while later generations drifted.
    EXPECT_EQ(cmaes.state().sampler, sampler);
    cmaes.tell(costsOf(first));
    EXPECT_FALSE(sameBits(cmaes.ask(), first));
}

TEST(CmaesUsageTest, SameSeedSameRunOtherSeedOtherRun) {
    Cmaes a(settingsFor(6, 17));
    Cmaes b(settingsFor(6, 17));
    Cmaes c(settingsFor(6, 18));
    for (int g = 0; g < 40; ++g) {
        const Cmaes::Candidates candidates = a.ask();
        ASSERT_TRUE(sameBits(candidates, b.ask())) << "generation " << g;
        ASSERT_FALSE(sameBits(candidates, c.ask())) << "generation " << g;
        a.tell(costsOf(candidates));
        b.tell(costsOf(candidates));
        // The third run is scored on its own batch, which its earlier ask in the loop left
        // pending.
        c.tell(costsOf(c.ask()));
    }
    // Also covers state that the batches do not show directly, such as the evolution paths.
    EXPECT_EQ(cmaesStateRecord(a.state()), cmaesStateRecord(b.state()));
}

}  // namespace
}  // namespace gaitlab
