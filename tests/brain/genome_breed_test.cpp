#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "net_rows.h"
#include "network_text.h"
#include "support/reference_random.h"

namespace gaitlab {
namespace {

using reference::ReferenceRandom;

// Four draws a, b, c, d in order (operands of one expression are not sequenced).
struct FourDraws {
    int a, b, c, d;
    explicit FourDraws(ReferenceRandom& r) : a(r.next()), b(r.next()), c(r.next()), d(r.next()) {}
    bool mutates() const { return a - b <= -16384; }
};
bool mutatesUp(ReferenceRandom& r) {
    const FourDraws draws(r);
    return draws.mutates() && draws.c > draws.d;
}
bool mutatesDown(ReferenceRandom& r) {
    const FourDraws draws(r);
    return draws.mutates() && draws.c < draws.d;
}
bool mutatesOnTie(ReferenceRandom& r) {
    const FourDraws draws(r);
    return draws.mutates() && draws.c == draws.d;
}

struct MutationCase {
    const char* name;
    float source;
    bool (*draws)(ReferenceRandom&);
    float expected;
};

// Sources and results by hand; states found by replaying the generator.
TEST(MutatedWeight, StepsByATenthAndClampsToPlusMinusOne) {
    const MutationCase cases[] = {
        {"one up stays one", 1.0f, mutatesUp, 1.0f},
        {"minus one down stays minus one", -1.0f, mutatesDown, -1.0f},
        {"0.95 up clamps to one", 0.95f, mutatesUp, 1.0f},
        {"-0.95 down clamps to minus one", -0.95f, mutatesDown, -1.0f},
        {"one down", 1.0f, mutatesDown, 0.9f},
        {"half up", 0.5f, mutatesUp, 0.6f},
        {"half down", 0.5f, mutatesDown, 0.4f},
        {"zero down", 0.0f, mutatesDown, -0.1f},
        {"a tie between c and d steps down", 0.5f, mutatesOnTie, 0.4f},
    };
    for (const MutationCase& c : cases) {
        const std::uint32_t state = reference::findState(c.draws);
        RandomSource generator(state);
        EXPECT_EQ(mutatedWeight(c.source, generator), c.expected) << c.name;
        ReferenceRandom fourDraws(state);
        for (int i = 0; i < 4; ++i) {
            fourDraws.next();
        }
        EXPECT_EQ(generator.getState(), fourDraws.getState()) << c.name;
    }
}

TEST(MutatedWeight, MutatesFromADifferenceOfMinus16384Down) {
    const struct {
        int a, b;
        bool mutates;
    } cases[] = {
        {0, 16384, true},     // p just below 0.25
        {0, 16383, false},    // p just above 0.25
        {0, 32767, true},     // p = 0
        {16384, 0, false},    // positive difference
        {1000, 1000, false},  // p = 0.5
    };
    for (const auto& c : cases) {
        const std::uint32_t state = reference::stateBeforeDraws(c.a, c.b);
        ReferenceRandom check(state);
        ASSERT_EQ(check.next(), c.a);
        ASSERT_EQ(check.next(), c.b);
        RandomSource generator(state);
        const float result = mutatedWeight(0.5f, generator);
        if (c.mutates) {
            check.next();
            check.next();
            EXPECT_NE(result, 0.5f) << c.a << " - " << c.b;
        } else {
            EXPECT_EQ(result, 0.5f) << c.a << " - " << c.b;
        }
        EXPECT_EQ(generator.getState(), check.getState()) << c.a << " - " << c.b;
    }
}

// The rule's float arithmetic against its integer form, over many draws.
TEST(MutatedWeight, AgreesWithTheIntegerRuleOverManyStates) {
    int mutatedCount = 0;
    for (std::uint32_t state = 1; state <= 200000; ++state) {
        const float source = reference::kTenths[state % 21];
        RandomSource generator(state);
        const float result = mutatedWeight(source, generator);
        ReferenceRandom random(state);
        ASSERT_EQ(result, reference::mutated(source, random)) << "state " << state;
        ASSERT_EQ(generator.getState(), random.getState()) << "state " << state;
        ReferenceRandom twoDraws(state);
        twoDraws.next();
        twoDraws.next();
        mutatedCount += generator.getState() != twoDraws.getState();
    }
    // About one weight in eight.
    EXPECT_GT(mutatedCount, 200000 / 9);
    EXPECT_LT(mutatedCount, 200000 / 7);
}

// Weights laid out by hand, one pointer per neuron; the genome copies both
// them and the shape.
TEST(Genome, CopiesEveryWeightThroughTheMutationInNeuronOrder) {
    float hiddenWeights[2][2] = {{1.0f, -1.0f}, {0.95f, 0.0f}};
    float outputWeights[] = {-0.95f, 0.3f};
    const std::vector<const float*> neuronWeights{hiddenWeights[0], hiddenWeights[1],
                                                  outputWeights};
    NetworkShape shape{2, {2}, 1};

    const std::uint32_t state = 77;
    RandomSource generator(state);
    const Genome genome(shape, neuronWeights, generator);
    shape.hiddenSizes[0] = 99;  // the genome keeps its own copy
    hiddenWeights[0][0] = 0.5f;
    outputWeights[1] = 0.5f;

    ReferenceRandom random(state);
    const float expectedHidden[2][2] = {
        {reference::mutated(1.0f, random), reference::mutated(-1.0f, random)},
        {reference::mutated(0.95f, random), reference::mutated(0.0f, random)}};
    const float expectedOutput[2] = {reference::mutated(-0.95f, random),
                                     reference::mutated(0.3f, random)};
    EXPECT_EQ(generator.getState(), random.getState());
    EXPECT_EQ(genome.getShape(), (NetworkShape{2, {2}, 1}));
    EXPECT_EQ(genome.getNeuronCount(0), 2);
    EXPECT_EQ(genome.getWeightCount(0), 2);
    EXPECT_EQ(genome.getNeuronCount(1), 1);
    EXPECT_EQ(genome.getWeightCount(1), 2);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(genome.getWeights(0, j)[i], expectedHidden[j][i]);
        }
        EXPECT_EQ(genome.getWeights(1, 0)[j], expectedOutput[j]);
    }
    EXPECT_EQ(genome.allWeights(),
              (std::vector<float>{expectedHidden[0][0], expectedHidden[0][1], expectedHidden[1][0],
                                  expectedHidden[1][1], expectedOutput[0], expectedOutput[1]}));
}

struct BreedCase {
    const char* name;
    int firstDraw;
    int secondDraw;
    NetworkShape shape;  // one hidden layer
    int hiddenFromA;     // child A's first neurons taken from parent A, by hand
    int outputsFromA;
    bool selfBreed;
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const BreedCase& row, std::ostream* out) { *out << row.name; }

class Breeding : public ::testing::TestWithParam<BreedCase> {};

// Child A's neuron j of layer k, before mutation, is parent A's when j is
// among the first `fromA` of that layer; child B is the mirror image.
TEST_P(Breeding, SplitsEveryLayerAtOneFractionThenMutatesChildAThenChildB) {
    const BreedCase& c = GetParam();
    const NetDefinition definition = reference::labNet(c.shape);
    RandomSource generatorA(1);
    const NeuralNet parentA(definition, generatorA);
    RandomSource generatorB(1000);
    const NeuralNet otherParent(definition, generatorB);
    const NeuralNet& parentB = c.selfBreed ? parentA : otherParent;
    const std::string textA = reference::savedText(parentA);
    const std::string textB = reference::savedText(parentB);

    const std::uint32_t state = reference::stateBeforeDraws(c.firstDraw, c.secondDraw);
    RandomSource generator(state);
    const BredChildren children = breed(parentA, parentB, generator);
    ASSERT_NE(children.childA, nullptr);
    ASSERT_NE(children.childB, nullptr);
    const Genome& childA = *children.childA;
    const Genome& childB = *children.childB;

    ReferenceRandom random(state);
    ASSERT_EQ(random.next(), c.firstDraw);
    ASSERT_EQ(random.next(), c.secondDraw);
    for (int child = 0; child < 2; ++child) {
        const Genome& genome = child == 0 ? childA : childB;
        ASSERT_EQ(genome.getShape(), c.shape);
        for (int layer = 0; layer <= 1; ++layer) {
            const int fromA = layer == 0 ? c.hiddenFromA : c.outputsFromA;
            for (int j = 0; j < genome.getNeuronCount(layer); ++j) {
                const bool leading = j < fromA;
                const NeuralNet& source = (leading == (child == 0)) ? parentA : parentB;
                const float* sourceWeights = source.getNeuron(layer + 1, j)->getWeights();
                for (int i = 0; i < genome.getWeightCount(layer); ++i) {
                    EXPECT_EQ(genome.getWeights(layer, j)[i],
                              reference::mutated(sourceWeights[i], random))
                        << "child " << child << " layer " << layer << " neuron " << j << " weight "
                        << i;
                }
            }
        }
    }
    EXPECT_EQ(generator.getState(), random.getState());
    EXPECT_EQ(reference::savedText(parentA), textA);
    EXPECT_EQ(reference::savedText(parentB), textB);
}

INSTANTIATE_TEST_SUITE_P(
    Crossover, Breeding,
    ::testing::Values(
        // Equal draws: x = 0.5, so 3 of 5 and 4 of 8 from parent A.
        BreedCase{"HalfSplitsFiveThreeTwoAndEightFourFour", 123, 123, {9, {5}, 8}, 3, 4, false},
        // x = 1: child A is a mutated copy of parent A.
        BreedCase{"FractionOneCopiesA", 32767, 0, {9, {5}, 8}, 5, 8, false},
        // x = 0: child A is a mutated copy of parent B.
        BreedCase{"FractionZeroCopiesB", 0, 32767, {9, {5}, 8}, 0, 0, false},
        // x = 0.428571433f; x * 7 is 3.00000003 in double but exactly 3 in
        // float, so neuron 3 goes with parent A only if the product is double.
        BreedCase{"ProductTakenInDoublePrecision", 0, 4681, {3, {7}, 7}, 4, 4, false},
        // Breeding a network with itself gives two independently mutated copies.
        BreedCase{"WithItselfGivesTwoMutatedCopies", 123, 123, {9, {5}, 8}, 3, 4, true}),
    [](const ::testing::TestParamInfo<BreedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gaitlab
