// gaitnet: makes, inspects and breeds the lab program's network files.
//
// Exit status: 0 on success; 1 when a network file is damaged or has another
// shape than the one expected (the network reader's own error exit, with its
// message on standard output, after a line on standard error naming the
// file); 2 for a bad command line, a file that cannot be opened or written, or
// a failed write to standard output (message on standard error).
//
// Files are replaced only once completely written, both children of a breed
// together, so that a failure leaves every file as it was.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "brain/net_definition.h"
#include "brain/network_file.h"
#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "io/atomic_write.h"
#include "io/file_error.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/regular_file.h"
#include "io/standard_streams.h"

namespace {

using gaitlab::NetDefinition;
using gaitlab::NetworkShape;
using gaitlab::NeuralNet;
using gaitlab::RandomSource;

constexpr int kUsageError = 2;

// The lab's networks at any shape: the file holds neither the activation nor
// the weight rule, so the lab's are taken.
NetDefinition labNetwork(const NetworkShape& shape) {
    return NetDefinition{shape, gaitlab::Activation::BipolarSigmoid, gaitlab::WeightRule::Tenths,
                         true};
}

// Thrown for a command-line value that parses but makes no sense; main turns
// it into a message on standard error and status 2.
struct UsageError {
    std::string message;
};

std::vector<int> parseIntList(const std::string& text, const std::string& what) {
    std::vector<int> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        try {
            std::size_t used = 0;
            values.push_back(std::stoi(item, &used));
            if (used != item.size()) {
                throw std::invalid_argument(item);
            }
        } catch (const std::exception&) {
            throw UsageError{what + ": '" + item + "' is not an integer"};
        }
    }
    if (values.empty() || text.back() == ',') {
        throw UsageError{what + ": expected a comma-separated list of integers, got '" + text +
                         "'"};
    }
    return values;
}

void requirePlausible(const NetworkShape& shape, const std::string& what) {
    if (!gaitlab::isPlausibleShape(shape)) {
        std::ostringstream message;
        message << what << ": every count must be at least 1, at most " << gaitlab::kMaxLayerSize
                << " neurons a layer, at most " << gaitlab::kMaxHiddenLayers
                << " hidden layers and at most " << gaitlab::kMaxWeights << " weights in all";
        throw UsageError{message.str()};
    }
}

// --hidden N,S1,...,SN: the programs' hidden-layer table, count first.
std::vector<int> parseHiddenSpec(const std::string& text) {
    std::vector<int> spec = parseIntList(text, "--hidden");
    if (spec[0] != static_cast<int>(spec.size()) - 1) {
        throw UsageError{
            "--hidden: the first number is the count of hidden layers and must equal the number of "
            "sizes that follow"};
    }
    return spec;
}

// --expect I:H1,...,HN:O
NetworkShape parseExpectedShape(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    if (first == std::string::npos || first == last) {
        throw UsageError{"--expect: expected INPUTS:HIDDEN1,...:OUTPUTS, got '" + text + "'"};
    }
    NetworkShape shape;
    const std::vector<int> inputs = parseIntList(text.substr(0, first), "--expect inputs");
    shape.hiddenSizes =
        parseIntList(text.substr(first + 1, last - first - 1), "--expect hidden sizes");
    const std::vector<int> outputs = parseIntList(text.substr(last + 1), "--expect outputs");
    if (inputs.size() != 1 || outputs.size() != 1) {
        throw UsageError{"--expect: one input count and one output count, got '" + text + "'"};
    }
    shape.inputCount = inputs[0];
    shape.outputCount = outputs[0];
    requirePlausible(shape, "--expect");
    return shape;
}

struct LoadedNetwork {
    std::unique_ptr<NeuralNet> network;
    float fileFitness;  // the loaded network itself starts at 0
};

// Reads with the expected shape when there is one, else with the file's own.
// The reader's exit message names no file, so on damage or a mismatch the
// file's name goes to standard error on a line of its own before that exit.
LoadedNetwork loadNetwork(std::FILE* stream, const std::string& path,
                          const std::optional<NetworkShape>& expected, RandomSource& random) {
    gaitlab::NetworkFileContents contents;
    gaitlab::NetworkFileStatus status = gaitlab::NetworkFileStatus::Ok;
    if (expected) {
        status = gaitlab::readNetworkFile(stream, *expected, &contents);
    } else {
        status = gaitlab::peekNetworkHeader(stream, &contents);
        if (status == gaitlab::NetworkFileStatus::Ok) {
            status = gaitlab::readNetworkFile(stream, contents.shape, &contents);
        }
    }
    if (status != gaitlab::NetworkFileStatus::Ok) {
        std::cerr << "gaitnet: " << path << ":\n";
        gaitlab::quitOnNetworkFileError(status);
    }
    // Built as the file reader builds it: the weights, then the offspring.
    auto network = std::make_unique<NeuralNet>(labNetwork(contents.shape),
                                               std::move(contents.weights), random);
    return {std::move(network), contents.fitness};
}

void writeGenome(const gaitlab::Genome& genome, std::FILE* stream) {
    // A network built from the genome writes exactly its weights, fitness 0;
    // it is only written, so it needs no offspring of its own.
    NetDefinition written = labNetwork(genome.getShape());
    written.buildsOffspring = false;
    RandomSource unused;
    NeuralNet(written, genome, unused).save(stream);
}

void printShow(const LoadedNetwork& loaded, const std::string& path) {
    const NeuralNet& net = *loaded.network;
    const NetworkShape shape = net.getShape();
    std::printf("file     %s\n", path.c_str());
    std::printf("fitness  %f\n", loaded.fileFitness);
    std::printf("inputs   %d\n", shape.inputCount);
    std::printf("hidden  ");
    for (int size : shape.hiddenSizes) {
        std::printf(" %d", size);
    }
    std::printf("  (%d layer%s)\n", shape.hiddenLayerCount(),
                shape.hiddenLayerCount() == 1 ? "" : "s");
    std::printf("outputs  %d\n", shape.outputCount);
    std::printf("weights  %lld\n", shape.weightCount());
    for (int layer = 1; layer <= shape.hiddenLayerCount() + 1; ++layer) {
        std::printf("\n");
        if (layer <= shape.hiddenLayerCount()) {
            std::printf("hidden layer %d", layer);
        } else {
            std::printf("output layer");
        }
        std::printf(": %d neurons, %d weights each\n", shape.neuronCount(layer),
                    shape.weightsPerNeuron(layer));
        for (int j = 0; j < shape.neuronCount(layer); ++j) {
            std::printf("  %4d:", j);
            const float* weights = net.getNeuron(layer, j)->getWeights();
            for (int i = 0; i < shape.weightsPerNeuron(layer); ++i) {
                std::printf(" %10f", weights[i]);
            }
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    gaitlab::reserveStandardStreams();
    CLI::App app{
        "Make, inspect and breed gaitlab network files (lab networks, activation code 0)."};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 damaged file or unexpected shape, 2 bad usage, unopenable or "
        "unwritable file, or failed standard output.");

    std::int64_t seed = 1;
    const auto addSeed = [&seed](CLI::App* command, const std::string& help) {
        command->add_option("--seed", seed, help)
            ->check(CLI::Range(std::int64_t{0}, std::int64_t{UINT32_MAX}));
    };
    std::string expectText;
    const auto addExpect = [&expectText](CLI::App* command) {
        command->add_option("--expect", expectText,
                            "Shape the file must have, INPUTS:HIDDEN1,...:OUTPUTS (e.g. 9:5:8); "
                            "default: the file's own header");
    };

    CLI::App* makeNew = app.add_subcommand("new", "Write a random network file to standard output");
    std::string hiddenText = "1,5";
    int inputCount = 9;
    int outputCount = 8;
    makeNew
        ->add_option("--hidden", hiddenText, "Hidden-layer table N,S1,...,SN (count, then sizes)")
        ->capture_default_str();
    makeNew->add_option("--inputs", inputCount, "Input count")
        ->capture_default_str()
        ->check(CLI::Range(1, gaitlab::kMaxLayerSize));
    makeNew->add_option("--outputs", outputCount, "Output count")
        ->capture_default_str()
        ->check(CLI::Range(1, gaitlab::kMaxLayerSize));
    addSeed(makeNew,
            "Generator state to draw the weights from (default 1, the state every run starts in)");

    CLI::App* offspring =
        app.add_subcommand("offspring", "Write the network file of FILE's mutated offspring");
    std::string offspringPath;
    offspring->add_option("FILE", offspringPath, "Network file")->required();
    addExpect(offspring);
    addSeed(offspring,
            "Generator state before FILE is read, which draws the offspring (default 1)");

    CLI::App* breedCommand =
        app.add_subcommand("breed", "Breed two networks of one shape into two child files");
    std::string parentPathA, parentPathB, childPathA, childPathB;
    breedCommand->add_option("A", parentPathA, "First parent network file")->required();
    breedCommand->add_option("B", parentPathB, "Second parent network file, same shape as A")
        ->required();
    breedCommand->add_option("OUT_A", childPathA, "Child A's network file (written)")->required();
    breedCommand->add_option("OUT_B", childPathB, "Child B's network file (written)")->required();
    addExpect(breedCommand);
    addSeed(breedCommand, "Generator state right before breeding (default 1)");

    CLI::App* show =
        app.add_subcommand("show", "Print a network file's shape, fitness and weights");
    std::string showPath;
    show->add_option("FILE", showPath, "Network file")->required();
    addExpect(show);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        const int status = app.exit(help);
        try {
            gaitlab::flushOutputStream(stdout, "standard output");
        } catch (const gaitlab::FileError& error) {
            std::cerr << "gaitnet: " << error.what() << '\n';
            return kUsageError;
        }
        return status;
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return kUsageError;
    }

    try {
        const std::optional<NetworkShape> expected =
            expectText.empty() ? std::nullopt
                               : std::optional<NetworkShape>(parseExpectedShape(expectText));
        RandomSource random(static_cast<std::uint32_t>(seed));

        if (makeNew->parsed()) {
            const std::vector<int> spec = parseHiddenSpec(hiddenText);
            requirePlausible(NetworkShape::fromSpec(inputCount, spec.data(), outputCount), "new");
            NeuralNet(labNetwork(NetworkShape::fromSpec(inputCount, spec.data(), outputCount)),
                      random)
                .save(stdout);
        } else if (offspring->parsed()) {
            gaitlab::File input = gaitlab::openRegularFile(offspringPath);
            const LoadedNetwork loaded = loadNetwork(input.get(), offspringPath, expected, random);
            writeGenome(*loaded.network->getOffspring(), stdout);
        } else if (breedCommand->parsed()) {
            // One file would end up holding one child, or a mix of both.
            if (gaitlab::sameFile(childPathA, childPathB)) {
                throw UsageError{"cannot write both children to one file: " + childPathA + " and " +
                                 childPathB + " name the same file"};
            }
            gaitlab::File inputA = gaitlab::openRegularFile(parentPathA);
            gaitlab::File inputB = gaitlab::openRegularFile(parentPathB);
            const LoadedNetwork parentA = loadNetwork(inputA.get(), parentPathA, expected, random);
            // B must have A's shape; breeding reads only A's.
            const LoadedNetwork parentB =
                loadNetwork(inputB.get(), parentPathB, parentA.network->getShape(), random);
            // Made only now: the reader's exit on a damaged parent would leave
            // temporaries behind.
            gaitlab::PendingFile outputA(childPathA);
            gaitlab::PendingFile outputB(childPathB);
            random.setState(static_cast<std::uint32_t>(seed));
            const gaitlab::BredChildren children =
                gaitlab::breed(*parentA.network, *parentB.network, random);
            writeGenome(*children.childA, outputA.stream());
            writeGenome(*children.childB, outputB.stream());
            gaitlab::commitTogether({&outputA, &outputB});
        } else if (show->parsed()) {
            gaitlab::File input = gaitlab::openRegularFile(showPath);
            printShow(loadNetwork(input.get(), showPath, expected, random), showPath);
        }
        gaitlab::flushOutputStream(stdout, "standard output");
    } catch (const UsageError& error) {
        std::cerr << "gaitnet: " << error.message << '\n';
        return kUsageError;
    } catch (const gaitlab::FileError& error) {
        std::cerr << "gaitnet: " << error.what() << '\n';
        return kUsageError;
    }
    return 0;
}
