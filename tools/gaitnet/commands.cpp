/*
 * Adds the subcommands that create, mutate, breed and print network files, and carries out the
 * chosen one. The constructors bind options to members, so execute() needs a parsed command line
 * behind it. It first turns shape text into a checked NetworkShape, then opens any input, builds
 * NeuralNet objects from it and writes or prints the result. One RandomSource is handed along
 * through a command, so the order of loading and drawing decides what the output holds.
 */
#include "commands.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "brain/net_definition.h"
#include "brain/network_file.h"
#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "cli/command_line.h"
#include "io/atomic_write.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {

// The lab's networks at any shape: the file holds neither the activation nor
// the weight rule, so the lab's are taken.
NetDefinition labNetwork(const NetworkShape& shape) {
    return NetDefinition{shape, Activation::BipolarSigmoid, WeightRule::Tenths, true};
}

// Splits at commas, so "5,3" gives {5, 3}; the result is never empty. Signs pass, so "-3" is
// accepted here and ranges are left to the callers.
std::vector<int> parseIntList(const std::string& text, const std::string& what) {
    std::vector<int> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        try {
            std::size_t used = 0;
            values.push_back(std::stoi(item, &used));
            // std::stoi stops at the first character that is no digit: "5x" gives 5 with one of
            // two characters used. The throw lands in the handler below, as do std::stoi's own for
            // an empty item or a number too large for int, so all of them end in one message.
            if (used != item.size()) {
                throw std::invalid_argument(item);
            }
        } catch (const std::exception&) {
            throw UsageError(what + ": '" + item + "' is not an integer");
        }
    }
    // std::getline yields no item after a final comma, so "5,3," would otherwise pass as {5, 3}.
    // Testing for no values first keeps back() from being called on an empty text.
    if (values.empty() || text.back() == ',') {
        throw UsageError(what + ": expected a comma-separated list of integers, got '" + text +
                         "'");
    }
    return values;
}

// Names every limit in its message, since isPlausibleShape says only yes or no.
void requirePlausible(const NetworkShape& shape, const std::string& what) {
    if (!isPlausibleShape(shape)) {
        std::ostringstream message;
        message << what << ": every count must be at least 1, at most " << kMaxLayerSize
                << " neurons a layer, at most " << kMaxHiddenLayers << " hidden layers and at most "
                << kMaxWeights << " weights in all";
        throw UsageError(message.str());
    }
}

// --hidden N,S1,...,SN: the programs' hidden-layer table, count first.
std::vector<int> parseHiddenSpec(const std::string& text) {
    std::vector<int> spec = parseIntList(text, "--hidden");
    // For "2,5,4" the list has three numbers, and 3 - 1 equals the leading 2. NewCommand passes
    // the list on as a bare pointer, so this count is all that tells the receiver how many sizes
    // follow.
    if (spec[0] != static_cast<int>(spec.size()) - 1) {
        throw UsageError(
            "--hidden: the first number is the count of hidden layers and must equal the number of "
            "sizes that follow");
    }
    return spec;
}

// --expect I:H1,...,HN:O
NetworkShape parseExpectedShape(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    // "9:5:8" has its colons at 1 and 3. With a single colon both searches find the same one. A
    // third colon, as in "9:5:4:8", ends up in the middle text "5:4", which parseIntList refuses.
    if (first == std::string::npos || first == last) {
        throw UsageError("--expect: expected INPUTS:HIDDEN1,...:OUTPUTS, got '" + text + "'");
    }
    NetworkShape shape;
    const std::vector<int> inputs = parseIntList(text.substr(0, first), "--expect inputs");
    shape.hiddenSizes =
        parseIntList(text.substr(first + 1, last - first - 1), "--expect hidden sizes");
    const std::vector<int> outputs = parseIntList(text.substr(last + 1), "--expect outputs");
    // The list parser would take "9,9:5:8" and return two input counts, so the single count at
    // either end is enforced here.
    if (inputs.size() != 1 || outputs.size() != 1) {
        throw UsageError("--expect: one input count and one output count, got '" + text + "'");
    }
    shape.inputCount = inputs[0];
    shape.outputCount = outputs[0];
    requirePlausible(shape, "--expect");
    return shape;
}

// Owns the network and keeps beside it the fitness read from the file, which printShow reports.
struct LoadedNetwork {
    std::unique_ptr<NeuralNet> network;
    float fileFitness;  // the loaded network itself starts at 0
};

// Reads with the expected shape when there is one, else with the file's own.
LoadedNetwork loadNetwork(const File& input, const std::string& path,
                          const std::optional<NetworkShape>& expected, RandomSource& random) {
    const NetworkShape shape = expected ? *expected : peekNetworkHeader(input.get(), path).shape;
    NetworkFileContents contents = readNetworkFile(input.get(), shape, path);
    // Built as the file reader builds it: the weights, then the offspring.
    auto network = std::make_unique<NeuralNet>(labNetwork(contents.shape),
                                               std::move(contents.weights), random);
    return {std::move(network), contents.fitness};
}

// --expect when given.
std::optional<NetworkShape> expectedShape(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return parseExpectedShape(text);
}

// The range is exactly that of std::uint32_t, so the casts in the execute() methods lose nothing.
// Holding the seed in 64 bits lets 4294967296 or -1 be refused instead of wrapping round.
void addSeed(CLI::App* command, std::int64_t& seed, const std::string& help) {
    command->add_option("--seed", seed, help)
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{UINT32_MAX}));
}

void addExpect(CLI::App* command, std::string& text) {
    command->add_option("--expect", text,
                        "Shape the file must have, INPUTS:HIDDEN1,...:OUTPUTS (e.g. 9:5:8); "
                        "default: the file's own header");
}

void writeGenome(const Genome& genome, std::FILE* stream) {
    // A network built from the genome writes exactly its weights, fitness 0;
    // it is only written, so it needs no offspring of its own.
    NetDefinition written = labNetwork(genome.getShape());
    written.buildsOffspring = false;
    // Fills the constructor's generator parameter without advancing the generator the command
    // draws from.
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
    // Each size brings its own leading space, which lines the first one up with the values in the
    // other rows.
    for (int size : shape.hiddenSizes) {
        std::printf(" %d", size);
    }
    std::printf("  (%d layer%s)\n", shape.hiddenLayerCount(),
                shape.hiddenLayerCount() == 1 ? "" : "s");
    std::printf("outputs  %d\n", shape.outputCount);
    std::printf("weights  %lld\n", shape.weightCount());
    // Layers count from 1, hidden ones first and the output layer last: for 9:5:8, layer 1 has 5
    // neurons and layer 2 is the output layer with 8.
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

// The options store into this object's members when the line is parsed, so it must stay in place
// until then. The defaults shown in the help are the members' initial values.
NewCommand::NewCommand(CLI::App& app)
    : command(app.add_subcommand("new", "Write a random network file to standard output")) {
    command
        ->add_option("--hidden", hiddenText, "Hidden-layer table N,S1,...,SN (count, then sizes)")
        ->capture_default_str();
    command->add_option("--inputs", inputCount, "Input count")
        ->capture_default_str()
        ->check(CLI::Range(1, kMaxLayerSize));
    command->add_option("--outputs", outputCount, "Output count")
        ->capture_default_str()
        ->check(CLI::Range(1, kMaxLayerSize));
    addSeed(command, seed,
            "Generator state to draw the weights from (default 1, the state every run starts in)");
}

void NewCommand::execute() const {
    RandomSource random(static_cast<std::uint32_t>(seed));
    const std::vector<int> spec = parseHiddenSpec(hiddenText);
    // The options' range checks cover only the input and output counts; the hidden sizes and the
    // total of weights are checked once the shape is whole.
    const NetworkShape shape = NetworkShape::fromSpec(inputCount, spec.data(), outputCount);
    requirePlausible(shape, "new");
    NeuralNet(labNetwork(shape), random).save(stdout);
}

OffspringCommand::OffspringCommand(CLI::App& app)
    : command(
          app.add_subcommand("offspring", "Write the network file of FILE's mutated offspring")) {
    command->add_option("FILE", path, "Network file")->required();
    addExpect(command, expectText);
    addSeed(command, seed,
            "Generator state before FILE is read, which draws the offspring (default 1)");
}

void OffspringCommand::execute() const {
    const std::optional<NetworkShape> expected = expectedShape(expectText);
    RandomSource random(static_cast<std::uint32_t>(seed));
    const File input = openRegularFile(path);
    const LoadedNetwork loaded = loadNetwork(input, path, expected, random);
    // The offspring was already drawn while loadNetwork built the network, so nothing is drawn
    // here and the seed had to be set before loading.
    writeGenome(*loaded.network->getOffspring(), stdout);
}

// Positional arguments are filled in the order they are added, so reordering these calls would
// change the command line.
BreedCommand::BreedCommand(CLI::App& app)
    : command(app.add_subcommand("breed", "Breed two networks of one shape into two child files")) {
    command->add_option("A", parentPathA, "First parent network file")->required();
    command->add_option("B", parentPathB, "Second parent network file, same shape as A")
        ->required();
    command->add_option("OUT_A", childPathA, "Child A's network file (written)")->required();
    command->add_option("OUT_B", childPathB, "Child B's network file (written)")->required();
    addExpect(command, expectText);
    addSeed(command, seed, "Generator state right before breeding (default 1)");
}

void BreedCommand::execute() const {
    const std::optional<NetworkShape> expected = expectedShape(expectText);
    // One file would end up holding one child, or a mix of both.
    if (sameFile(childPathA, childPathB)) {
        throw UsageError("cannot write both children to one file: " + childPathA + " and " +
                         childPathB + " name the same file");
    }
    const File inputA = openRegularFile(parentPathA);
    const File inputB = openRegularFile(parentPathB);
    RandomSource random(static_cast<std::uint32_t>(seed));
    // --expect binds A directly, and B through A's shape.
    const LoadedNetwork parentA = loadNetwork(inputA, parentPathA, expected, random);
    // B must have A's shape; breeding reads only A's.
    const LoadedNetwork parentB =
        loadNetwork(inputB, parentPathB, parentA.network->getShape(), random);
    // Made only once both parents are read, so that a damaged parent leaves
    // no trace.
    PendingFile outputA(childPathA);
    PendingFile outputB(childPathB);
    // Building each parent drew an offspring and moved the generator on. Setting the state again
    // makes the children depend on the seed and the parents' genomes, not on those draws.
    random.setState(static_cast<std::uint32_t>(seed));
    const BredChildren children = breed(*parentA.network, *parentB.network, random);
    writeGenome(*children.childA, outputA.stream());
    writeGenome(*children.childB, outputB.stream());
    // Neither child path is replaced before this, so a failure while breeding or writing leaves
    // both as they were. A child path may name a parent, whose contents have been read by now.
    commitTogether({&outputA, &outputB});
}

ShowCommand::ShowCommand(CLI::App& app)
    : command(app.add_subcommand("show", "Print a network file's shape, fitness and weights")) {
    command->add_option("FILE", path, "Network file")->required();
    addExpect(command, expectText);
}

void ShowCommand::execute() const {
    const std::optional<NetworkShape> expected = expectedShape(expectText);
    // The offspring it draws is never used; the generator starts as every run's does.
    RandomSource random(1);
    const File input = openRegularFile(path);
    printShow(loadNetwork(input, path, expected, random), path);
}

}  // namespace gaitlab
