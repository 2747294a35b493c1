/*
 * Checks the text format of saved networks from both sides: the exact characters that saving
 * writes, and what reading accepts, refuses and leaves behind in the stream. Text travels either
 * through a generated network that is saved and loaded again, or from a literal through streamWith
 * into readNetworkFile, or through netFromText into the file constructor. A refusal arrives as a
 * NetworkFileError, and the tests separate header damage (ShapeMismatch) from weight damage
 * (BadWeight). Many cases share one tiny network of 2 inputs, one hidden layer of 2 and 1 output,
 * with a valid half kept next to the damaged one. Each test makes its own generators and streams,
 * so the tests do not depend on their order.
 */
#include "brain/network_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "net_rows.h"
#include "network_text.h"
#include "support/reference_random.h"

namespace gaitlab {
namespace {

using reference::allWeights;
using reference::File;
using reference::kLabNet;
using reference::labNet;
using reference::streamWith;

// Both messages are spelled out here and compared character for character, down to the two blanks
// before "Quitting", so a change of wording in the library has to be repeated here.
const char kMismatchMessage[] =
    "Error: Input neural net file has an unexpected number of neurons.  Quitting...";
const char kBadWeightMessage[] =
    "Error: Input neural net file has a missing or unreadable weight.  Quitting...";

// std::getline drops the newline but keeps trailing blanks, so "1 5 " can be checked with its
// blank. A newline at the end of the text adds no empty last line, which the line counts below
// rely on.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// "%f" of k / 10, spelled out by hand.
std::string tenthText(float weight) {
    // kTenths is indexed from -10 to 10 shifted by 10. For k = -3 the entry is kTenths[7], the
    // magnitude is 3 and the pieces join to "-0.300000"; for k = 10 they join to "1.000000".
    for (int k = -10; k <= 10; ++k) {
        if (reference::kTenths[k + 10] == weight) {
            const int magnitude = k < 0 ? -k : k;
            return std::string(k < 0 ? "-" : "") + (magnitude == 10 ? "1" : "0") + "." +
                   std::to_string(magnitude % 10) + "00000";
        }
    }
    // No line of a saved file can equal this text, so a weight outside the table makes the
    // comparison fail visibly.
    return "not a tenth";
}

// Shape 1, {1}, 1 has two weights, one for the hidden neuron and one for the output neuron. The
// input spells them "-1" and "0.3", so the six decimals in the result can only come from the
// writer.
TEST(NetworkFileWriter, WritesFixedNotationWithSixDecimalsAndABlankAfterEachSize) {
    const auto net =
        reference::netFromText("0\n1\n1 1 \n1\n-1\n0.3\n", labNet(NetworkShape{1, {1}, 1}));
    // The fitness is set after loading because a loaded network starts at 0 whatever its file
    // says.
    net->setFitness(12.5f);
    EXPECT_EQ(reference::savedText(*net), "12.500000\n1\n1 1 \n1\n-1.000000\n0.300000\n");
}

TEST(NetworkFileWriter, FreshLabNetworkFileHasFourHeaderLinesThenOneWeightPerLine) {
    RandomSource generator;
    const NeuralNet net(kLabNet, generator);
    const std::vector<std::string> lines = linesOf(reference::savedText(net));
    // Four header lines plus 9 * 5 hidden weights and 5 * 8 output weights: 4 + 45 + 40 = 89.
    // There are no extra bias weights.
    ASSERT_EQ(lines.size(), 89u);
    EXPECT_EQ(lines[0], "0.000000");
    EXPECT_EQ(lines[1], "9");
    EXPECT_EQ(lines[2], "1 5 ");
    EXPECT_EQ(lines[3], "8");
    // Replays the draws of the default-constructed RandomSource above, so both generators must
    // start from the same default state. One labWeight is taken per line, which also requires the
    // file order of the weights to be the order in which they were drawn.
    reference::ReferenceRandom random;
    for (std::size_t line = 4; line < lines.size(); ++line) {
        EXPECT_EQ(lines[line], tenthText(reference::labWeight(random))) << "line " << line + 1;
    }
}

TEST(NetworkFileWriter, WritesMultipleHiddenSizesOnOneLine) {
    RandomSource generator;
    const NeuralNet net(labNet(NetworkShape{2, {4, 2, 3}, 1}), generator);
    const std::vector<std::string> lines = linesOf(reference::savedText(net));
    // The weights of each layer are its size times the size of the layer before: 2 * 4, 4 * 2, 2 *
    // 3 and 3 * 1, which gives 25 weights and 29 lines.
    ASSERT_EQ(lines.size(), 4u + 8 + 8 + 6 + 3);
    // The number of hidden layers comes first, then their sizes, each followed by a blank.
    EXPECT_EQ(lines[2], "3 4 2 3 ");
}

TEST(NetworkFileRoundTrip, LabNetworkComesBackWithItsWeightsAndFitnessZero) {
    RandomSource generator;
    NeuralNet saved(kLabNet, generator);
    saved.setFitness(3.5f);
    const File file(std::tmpfile());
    saved.save(file.get());
    // Saving leaves the position at the end of the file. C also requires a repositioning call
    // between writing and reading on the same stream.
    std::rewind(file.get());

    // Remembered so that the last check can tell whether loading drew random numbers. The
    // network's own weights come from the file, so they are not the reason for a change.
    const std::uint32_t before = generator.getState();
    // The file holds fitness, sizes and weights but no activation. Loading with Sign instead of
    // the saved BipolarSigmoid shows that the activation comes from the definition, for the
    // network and for its neurons.
    const NeuralNet loaded(labNet(kLabNet.shape, Activation::Sign), file.get(), generator);
    EXPECT_EQ(loaded.getShape(), saved.getShape());
    EXPECT_EQ(loaded.getActivation(), Activation::Sign);
    EXPECT_EQ(loaded.getNeuron(1, 0)->getActivation(), Activation::Sign);
    // 3.5 was written to the file, but the reader drops the fitness.
    EXPECT_EQ(loaded.getFitness(), 0.0f);
    // Tenths survive six decimals exactly.
    EXPECT_EQ(allWeights(loaded), allWeights(saved));
    EXPECT_EQ(loaded.getWeights(), saved.getWeights());
    // A network loaded with the lab definition has an offspring at once; the bench definition in
    // the next test gives none.
    ASSERT_NE(loaded.getOffspring(), nullptr);
    EXPECT_NE(generator.getState(), before);
}

// Continuous weights come back rounded to six decimals.
TEST(NetworkFileRoundTrip, BenchWeightsComeBackToSixDecimals) {
    const NetDefinition definition = reference::benchNet(NetworkShape{9, {10, 10}, 8});
    RandomSource generator;
    const NeuralNet saved(definition, generator);
    const auto loaded = reference::netFromText(reference::savedText(saved), definition);
    EXPECT_EQ(loaded->getOffspring(), nullptr);
    const std::vector<float> before = allWeights(saved);
    const std::vector<float> after = allWeights(*loaded);
    // Must stop the test on a difference, since the loop below indexes both vectors by the size of
    // the first.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Rounding to six decimals moves a value by at most 0.0000005. The bound adds a little
        // room for the conversion back to float.
        EXPECT_NEAR(after[i], before[i], 5.1e-7) << "weight " << i;
    }
}

// Any run of blanks, tabs, carriage returns or newlines separates two numbers, so the line
// structure that the writer produces carries no meaning for the reader.
TEST(NetworkFileReader, ReadsTheSizesLineWhateverTheBlanksBetweenNumbers) {
    const char* headers[] = {
        "0.000000\n2\n1 2 \n1\n",  // as written
        "0.000000\n2\n1 2\n1\n",   // no trailing blank
        "0.000000\n2\n1\n2\n1\n",  // one number per line
        "0.0 2 1 2 1 ",            // all on one line
        "0.000000\r\n2\r\n1 2 \r\n1\r\n",
        "\n\n  0.000000\t2\t1\t2\t1\n",
    };
    // The weights are appended directly, so every header has to end in white space. Without the
    // last blank of the one-line header, its output count "1" and the weight "0.1" would join into
    // "10.1".
    for (const char* header : headers) {
        const auto net =
            reference::netFromText(std::string(header) + "0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n",
                                   labNet(NetworkShape{2, {2}, 1}));
        EXPECT_EQ(allWeights(*net), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}))
            << header;
    }
}

// Two networks and a plain text share one stream, so reading too far into it would damage whatever
// comes next.
TEST(NetworkFileReader, LeavesTheStreamJustAfterTheLastWeight) {
    RandomSource generator;
    const NeuralNet first(kLabNet, generator);
    const NetDefinition secondDefinition = labNet(NetworkShape{4, {3, 3}, 2});
    const NeuralNet second(secondDefinition, generator);
    const File file(std::tmpfile());
    first.save(file.get());
    second.save(file.get());
    std::fputs("tail", file.get());
    std::rewind(file.get());

    // The networks have to be read in the order they were saved, each with its own definition,
    // because a shape that differs from the file is refused.
    const NeuralNet firstBack(kLabNet, file.get(), generator);
    const NeuralNet secondBack(secondDefinition, file.get(), generator);
    EXPECT_EQ(allWeights(firstBack), allWeights(first));
    EXPECT_EQ(allWeights(secondBack), allWeights(second));
    // The newline after the last weight stays unread. The second network therefore began at such a
    // newline too, and the reader had to skip it as leading white space.
    EXPECT_EQ(reference::restOf(file.get()), "\ntail");
}

// Fitness 0, 2 inputs, one hidden layer of size 2 and 1 output, which calls for 2 * 2 + 2 * 1 = 6
// weights. The closing newline lets weight text be appended directly.
const char kTinyHeader[] = "0.000000\n2\n1 2 \n1\n";
const char kTinyWeights[] = "0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n";
// The same six numbers as kTinyWeights; the two have to be changed together.
const std::vector<float> kTinyValues{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

// The second weight reads "0.", a NUL byte, then "2".
const char kNulWeights[] =
    "0.1\n0.\0"
    "2\n0.3\n0.4\n0.5\n0.6\n";

// Puts a header under test before valid weights, so that a fault can only come from the header.
std::string tinyWithHeader(const std::string& header) { return header + kTinyWeights; }
// The counterpart for damaged weights behind a valid header. It takes a std::string because the
// row with a NUL byte is built with an explicit length; a plain C string would end at that byte.
std::string tinyWithWeights(const std::string& weights) { return kTinyHeader + weights; }

// What reading `text` with `expected` finds wrong; nothing when it reads.
std::optional<NetworkFileFault> faultReading(const std::string& text, const NetworkShape& expected,
                                             NetworkFileContents* contents) {
    const File file = streamWith(text);
    // Only NetworkFileError becomes a result. Any other exception leaves this function and fails
    // the test. When the read throws, the assignment does not happen and the caller's contents
    // stay as they were.
    try {
        *contents = readNetworkFile(file.get(), expected);
    } catch (const NetworkFileError& error) {
        return error.fault();
    }
    return std::nullopt;
}

// A row that reads has no fault.
constexpr std::optional<NetworkFileFault> kReads;

// One row of the table: a file text and either the fault it must cause or, with kReads, the
// weights it must give.
struct DamagedFile {
    // Also becomes part of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits and underscores, without blanks.
    const char* name;
    std::string text;
    std::optional<NetworkFileFault> fault;
    std::vector<float> weights;  // for the rows that read
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const DamagedFile& row, std::ostream* out) { *out << row.name; }

class NetworkFileTable : public ::testing::TestWithParam<DamagedFile> {};

// Every row is read with the expected shape 2 inputs, hidden {2}, 1 output.
TEST_P(NetworkFileTable, ReportsWhatIsWrongWithTheFile) {
    const DamagedFile& row = GetParam();
    NetworkFileContents contents;
    const NetworkShape expected{2, {2}, 1};
    // Comparing the optionals covers three failures at once: a bad file that reads, a good file
    // that is refused, and a refusal with the wrong fault. The assertion ends the test there, so
    // contents are examined only after a successful read.
    ASSERT_EQ(faultReading(row.text, expected, &contents), row.fault);
    if (!row.fault) {
        EXPECT_EQ(contents.shape, expected);
        EXPECT_EQ(contents.weights, row.weights);
    }
}

// Each damaged row has one fault to find. Two rows mark out the length of a number: the largest
// float as fitness takes 46 characters and must read, while a weight of 102 characters is refused
// although it spells a valid number. 1e39 is refused because the largest float is about 3.4e38,
// and the hexadecimal spelling 0x1p-2 reads as 0.25.
INSTANTIATE_TEST_SUITE_P(
    Rows, NetworkFileTable,
    ::testing::Values(
        // Header damage takes the shape-mismatch path.
        DamagedFile{"Empty", "", NetworkFileFault::ShapeMismatch, {}},
        DamagedFile{"OnlyBlanks", " \n\t\n", NetworkFileFault::ShapeMismatch, {}},
        DamagedFile{"EndsAfterFitness", "0.000000\n", NetworkFileFault::ShapeMismatch, {}},
        DamagedFile{"FitnessNotANumber",
                    tinyWithHeader("fit\n2\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"InputCountNotANumber",
                    tinyWithHeader("0\ntwo\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"InputCountTrailingGarbage",
                    tinyWithHeader("0\n2x\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"InputCountAsFloat",
                    tinyWithHeader("0\n2.0\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"InputCountDiffers",
                    tinyWithHeader("0\n3\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"NegativeInputCount",
                    tinyWithHeader("0\n-2\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        // 2^32 + 2 would pass as 2 if the count were cut to 32 bits
        DamagedFile{"InputCountWrapsToExpected",
                    tinyWithHeader("0\n4294967298\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"InputCountBeyondLong",
                    tinyWithHeader("0\n99999999999999999999999\n1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        // must be refused before any array of that many sizes is made
        DamagedFile{"HugeHiddenLayerCount",
                    tinyWithHeader("0\n2\n2000000000 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"NegativeHiddenLayerCount",
                    tinyWithHeader("0\n2\n-1 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"ZeroHiddenLayers",
                    tinyWithHeader("0\n2\n0 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"HiddenLayerCountDiffers",
                    tinyWithHeader("0\n2\n2 2 2 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"EndsInsideSizesLine", "0\n2\n1", NetworkFileFault::ShapeMismatch, {}},
        DamagedFile{"EndsBeforeOutputCount", "0\n2\n1 2 \n", NetworkFileFault::ShapeMismatch, {}},
        DamagedFile{"OutputCountDiffers",
                    tinyWithHeader("0\n2\n1 2 \n2\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"OutputCountNotANumber",
                    tinyWithHeader("0\n2\n1 2 \none\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"SizeDiffersAfterEqualCounts",
                    tinyWithHeader("0\n2\n1 3 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"SizeNotANumber",
                    tinyWithHeader("0\n2\n1 x \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        DamagedFile{"SizeWrapsToExpected",
                    tinyWithHeader("0\n2\n1 4294967298 \n1\n"),
                    NetworkFileFault::ShapeMismatch,
                    {}},
        // Weight damage has its own message.
        DamagedFile{"NoWeights", kTinyHeader, NetworkFileFault::BadWeight, {}},
        DamagedFile{"LastWeightMissing",
                    tinyWithWeights("0.1\n0.2\n0.3\n0.4\n0.5\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightNotANumber",
                    tinyWithWeights("0.1\n0.2\nabc\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightTrailingGarbage",
                    tinyWithWeights("0.1\n0.2\n0.3abc\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightTwoPoints",
                    tinyWithWeights("0.1\n0.2\n0.3.1\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightNaN",
                    tinyWithWeights("0.1\nnan\n0.3\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightInfinite",
                    tinyWithWeights("0.1\n-inf\n0.3\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightOverflowsFloat",
                    tinyWithWeights("0.1\n1e39\n0.3\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"WeightHoldsNulByte",
                    tinyWithWeights(std::string(kNulWeights, sizeof kNulWeights - 1)),
                    NetworkFileFault::BadWeight,
                    {}},
        DamagedFile{"OverlongToken",
                    tinyWithWeights("0.1\n0." + std::string(100, '1') + "\n0.3\n0.4\n0.5\n0.6\n"),
                    NetworkFileFault::BadWeight,
                    {}},
        // Files that read.
        DamagedFile{"AsWritten", tinyWithWeights(kTinyWeights), kReads, kTinyValues},
        DamagedFile{"NumberSpellings",
                    tinyWithWeights("+0.5 -0 1e-1 .5 5. 0x1p-2"),
                    kReads,
                    {0.5f, -0.0f, 0.1f, 0.5f, 5.0f, 0.25f}},
        DamagedFile{"TextAfterLastWeight", tinyWithWeights(std::string(kTinyWeights) + "more text"),
                    kReads, kTinyValues},
        // the fitness is read and dropped, so any float spelling does
        DamagedFile{"FitnessNaN", tinyWithHeader("-nan\n2\n1 2 \n1\n"), kReads, kTinyValues},
        DamagedFile{"FitnessLargestFloat",
                    tinyWithHeader("340282346638528859811704183484516925440.000000\n2\n1 2 \n1\n"),
                    kReads, kTinyValues}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return info.param.name; });

// Here no expected shape is given, so the header is judged by limits alone. The accepted rows end
// after the output count, which shows that peeking needs no weights. In the last row each size is
// 4096, one less than in the "layer too large" row, but together they would take 3 * 4096 * 4096 =
// 50331648 weights.
TEST(NetworkFilePeek, TakesTheFileOwnPlausibleShapeAndPutsTheStreamBack) {
    const struct {
        const char* name;
        const char* header;
        bool ok;
        // Left empty for the refused rows, where it is not compared.
        NetworkShape shape;
    } cases[] = {
        {"lab header", "0.000000\n9\n1 5 \n8\n", true, {9, {5}, 8}},
        {"bench header", "0\n9\n5 10 10 10 10 10 \n8\n", true, {9, {10, 10, 10, 10, 10}, 8}},
        {"truncated", "0.000000\n9\n1 5 \n", false, {}},
        {"no hidden layers", "0\n9\n0 \n8\n", false, {}},
        {"too many hidden layers", "0\n9\n65 \n8\n", false, {}},
        {"absurd hidden layer count", "0\n9\n2000000000 \n8\n", false, {}},
        {"zero inputs", "0\n0\n1 5 \n8\n", false, {}},
        {"negative size", "0\n9\n1 -5 \n8\n", false, {}},
        {"layer too large", "0\n9\n1 4097 \n8\n", false, {}},
        {"too many weights in all", "0\n4096\n2 4096 4096 \n4096\n", false, {}},
    };
    for (const auto& c : cases) {
        const File file = streamWith(c.header);
        std::fgetc(file.get());  // peeking starts wherever the stream is
        std::rewind(file.get());
        if (c.ok) {
            EXPECT_EQ(peekNetworkHeader(file.get()).shape, c.shape) << c.name;
        } else {
            try {
                peekNetworkHeader(file.get(), "peeked.net");
                // ADD_FAILURE records the failure without leaving the test, so the position check
                // below and the remaining rows still run.
                ADD_FAILURE() << c.name << " was taken";
            } catch (const NetworkFileError& error) {
                EXPECT_EQ(error.fault(), NetworkFileFault::ShapeMismatch) << c.name;
                EXPECT_EQ(error.path(), "peeked.net") << c.name;
            }
        }
        // Checked on both paths: the stream has to be put back after a refusal as well as after a
        // success.
        EXPECT_EQ(std::ftell(file.get()), 0L) << c.name;
    }
}

// The file constructor's error path: no exit and nothing printed, but the
// fault and the one-line message that the programs print before exiting
// with status 1. The stream holds no name, so the error names no file.
TEST(NetworkFileReader, TheFileConstructorThrowsTheFaultWithItsMessage) {
    // Four rows damage the header and two the weights, so both messages are checked through the
    // constructor and not just through readNetworkFile.
    const struct {
        const char* name;
        std::string text;
        NetworkFileFault fault;
        const char* message;
    } cases[] = {
        {"input count differs", tinyWithHeader("0\n3\n1 2 \n1\n"), NetworkFileFault::ShapeMismatch,
         kMismatchMessage},
        {"header value unreadable", tinyWithHeader("0\n2\n1 2 \nx\n"),
         NetworkFileFault::ShapeMismatch, kMismatchMessage},
        {"size differs after equal counts", tinyWithHeader("0\n2\n1 3 \n1\n"),
         NetworkFileFault::ShapeMismatch, kMismatchMessage},
        {"absurd hidden layer count", tinyWithHeader("0\n2\n2000000000 2 \n1\n"),
         NetworkFileFault::ShapeMismatch, kMismatchMessage},
        {"weight missing", tinyWithWeights("0.1\n0.2\n0.3\n"), NetworkFileFault::BadWeight,
         kBadWeightMessage},
        {"weight unreadable", tinyWithWeights("0.1\n0.2\n0.3\nzero\n0.5\n0.6\n"),
         NetworkFileFault::BadWeight, kBadWeightMessage},
    };
    for (const auto& c : cases) {
        // Adds the row's name to every failure in this pass of the loop, so the checks below need
        // not repeat it.
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        try {
            reference::netFromText(c.text, labNet(NetworkShape{2, {2}, 1}));
            // FAIL would return from the test here and leave the capture of standard output
            // running.
            ADD_FAILURE() << "the file was read";
        } catch (const NetworkFileError& error) {
            EXPECT_EQ(error.fault(), c.fault);
            // what() returns a C string, so the characters have to be compared; EXPECT_EQ would
            // compare the pointers.
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.path(), "");
        }
        // Every pass has to reach this call, because GoogleTest allows only one capture of
        // standard output at a time and the next pass starts another.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
}

// A caller that names the file gets the name back with the fault.
TEST(NetworkFileReader, TheErrorNamesTheFileItsCallerNamed) {
    // The header matches the expected shape and one of the six weights is present, so reading gets
    // past the header and fails at the missing second weight.
    const File file = streamWith(tinyWithWeights("0.1\n"));
    try {
        readNetworkFile(file.get(), NetworkShape{2, {2}, 1}, "runs/a/champion.net");
        ADD_FAILURE() << "the file was read";
    } catch (const NetworkFileError& error) {
        EXPECT_EQ(error.fault(), NetworkFileFault::BadWeight);
        EXPECT_EQ(error.path(), "runs/a/champion.net");
        // The path is available only through path(). The message stays the same whether or not the
        // caller named a file, so a program that wants the name in its output has to add it.
        EXPECT_STREQ(error.what(), kBadWeightMessage);
    }
}

}  // namespace
}  // namespace gaitlab
