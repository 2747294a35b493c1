// Every value of the enums that texts name (the episode's, the humanoid's
// and the world's that the command lines and body files choose, the
// optimiser's) has one
// word, and the word reads back as the value: run.json, the CSV columns,
// --help and the messages all rely on it.
// The words are the ones run directories and scripts already hold, spelled
// out here rather than read from the tables.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/clock/clock_settings.h"
#include "episode/episode.h"
#include "names/name_table.h"
#include "optim/optimizer.h"
#include "physics/world_settings.h"

namespace gaitlab {
namespace {

template <typename Enum, std::size_t N>
void expectWords(const NameTable<Enum, N>& table, const std::string& what,
                 const std::vector<std::pair<Enum, std::string>>& words) {
    SCOPED_TRACE(what);
    EXPECT_EQ(table.what, what);
    std::vector<std::string> listed;
    for (const Named<Enum>& entry : table) listed.emplace_back(entry.name);
    std::vector<std::string> expected;
    for (const auto& [value, word] : words) {
        expected.push_back(word);
        EXPECT_EQ(table.name(value), word);
        EXPECT_EQ(table.find(word), value) << word;
        EXPECT_EQ(table.parse(word), value) << word;
        // Words are matched exactly, as run.json and scripts spell them.
        std::string shouted = word;
        shouted[0] = static_cast<char>(shouted[0] - 'a' + 'A');
        EXPECT_FALSE(table.find(shouted).has_value()) << shouted;
    }
    // In --help's order, each value once.
    EXPECT_EQ(listed, expected);
    try {
        table.parse("giant");
        ADD_FAILURE() << "'giant' was taken";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "unknown " + what + " 'giant'");
    }
}

TEST(NameTables, EveryValueHasOneWordThatReadsBack) {
    expectWords(kNetNames, "net", {{NetKind::Lab, "lab"}, {NetKind::Bench, "bench"}});
    expectWords(kControlNames, "control",
                {{ControlMode::Target, "target"}, {ControlMode::Torque, "torque"}});
    expectWords(kFitnessNames, "fitness",
                {{FitnessKind::Walk, "walk"},
                 {FitnessKind::Stand, "stand"},
                 {FitnessKind::Progress, "progress"},
                 {FitnessKind::Track, "track"}});
    expectWords(kOutcomeNames, "outcome",
                {{Outcome::Upright, "upright"},
                 {Outcome::Fell, "fell"},
                 {Outcome::Flew, "flew"},
                 {Outcome::Skated, "skated"},
                 {Outcome::Invalid, "invalid"}});
    expectWords(kSpaceNames, "space",
                {{SpaceKind::Simple, "simple"},
                 {SpaceKind::Hash, "hash"},
                 {SpaceKind::SweepAndPrune, "sap"}});
    expectWords(kStepPacingNames, "step",
                {{StepPacing::Measured, "measured"}, {StepPacing::Fixed, "fixed"}});
    expectWords(kAlgorithmNames, "algo", {{Algorithm::Cmaes, "cmaes"}, {Algorithm::Genetic, "ga"}});
}

// The words body files are written in.
TEST(NameTables, BodyFileWordsReadBack) {
    expectWords(kSolverNames, "solver",
                {{Solver::QuickStep, "quickStep"}, {Solver::Exact, "exact"}});
    expectWords(kSegmentShapeNames, "shape",
                {{SegmentShape::Box, "box"}, {SegmentShape::Sphere, "sphere"}});
    expectWords(kJointKindNames, "kind",
                {{JointKind::Hinge, "hinge"},
                 {JointKind::Universal, "universal"},
                 {JointKind::Ball, "ball"},
                 {JointKind::Fixed, "fixed"}});
    expectWords(kSenseKindNames, "kind",
                {{SenseKind::Clock, "clock"},
                 {SenseKind::Tilt, "tilt"},
                 {SenseKind::TiltRate, "tiltRate"},
                 {SenseKind::Velocity, "velocity"},
                 {SenseKind::CentreOfMassVelocity, "centreOfMassVelocity"},
                 {SenseKind::Height, "height"},
                 {SenseKind::JointAngle, "jointAngle"},
                 {SenseKind::SoleHeightDifference, "soleHeightDifference"},
                 {SenseKind::FootContact, "footContact"},
                 {SenseKind::StanceOffset, "stanceOffset"},
                 {SenseKind::Bias, "bias"},
                 {SenseKind::Command, "command"}});
}

}  // namespace
}  // namespace gaitlab
