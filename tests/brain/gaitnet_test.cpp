// gaitnet run as a separate process, as a user runs it: exit statuses,
// standard output and the files it writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brain/network_shape.h"
#include "support/reference_random.h"

namespace gaitlab {
namespace {

using reference::ReferenceRandom;

const char kMismatchLine[] =
    "Error: Input neural net file has an unexpected number of neurons.  Quitting...\n";
const char kBadWeightLine[] =
    "Error: Input neural net file has a missing or unreadable weight.  Quitting...\n";

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Where the binary's standard output goes.
enum class Stdout {
    File,    // a file the test reads back
    Full,    // /dev/full: every write fails with ENOSPC
    Closed,  // no descriptor 1 at all, as after the shell's >&-
};

struct ProcessResult {
    int status = -1;  // exit status, or -1 if the process did not exit normally
    std::string out;
    std::string err;
};

// Flat weights in file order; the network file text for them, formatted here.
std::string networkText(const char* fitness, const NetworkShape& shape,
                        const std::vector<float>& weights) {
    std::string text = std::string(fitness) + "\n" + std::to_string(shape.inputCount) + "\n" +
                       std::to_string(shape.hiddenLayerCount()) + " ";
    for (int size : shape.hiddenSizes) {
        text += std::to_string(size) + " ";
    }
    text += "\n" + std::to_string(shape.outputCount) + "\n";
    for (float weight : weights) {
        char line[64];
        std::snprintf(line, sizeof line, "%f\n", weight);
        text += line;
    }
    return text;
}

std::vector<float> labWeights(std::uint32_t state, const NetworkShape& shape) {
    ReferenceRandom random(state);
    std::vector<float> weights(shape.weightCount());
    for (float& weight : weights) {
        weight = reference::labWeight(random);
    }
    return weights;
}

std::vector<float> mutatedCopy(const std::vector<float>& source, ReferenceRandom& random) {
    std::vector<float> result;
    for (float weight : source) {
        result.push_back(reference::mutated(weight, random));
    }
    return result;
}

const NetworkShape kLabShape{9, {5}, 8};

class Gaitnet : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "gaitnet_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
        writeFile(path("a.net"), networkText("0.000000", kLabShape, labWeights(1, kLabShape)));
        writeFile(path("b.net"), networkText("12.500000", kLabShape, labWeights(2, kLabShape)));
        writeFile(path("small.net"), "0\n2\n1 2 \n1\n0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n");
        writeFile(path("truncated.net"), readFile(path("a.net")).substr(0, 300));
        writeFile(path("badheader.net"), "0\nnine\n1 5 \n8\n");
        writeFile(path("hugeheader.net"), "0\n9\n2000000000 5 \n8\n");
    }

    std::string path(const std::string& name) const { return dir + name; }

    // Runs the binary in the test's directory with stderr in a file. The
    // alarm, which exec keeps, ends a binary that hangs.
    ProcessResult run(const std::vector<std::string>& args, Stdout where = Stdout::File) const {
        const std::string outPath = path("stdout.txt");
        const std::string errPath = path("stderr.txt");
        const pid_t child = fork();
        if (child == 0) {
            const int out = where == Stdout::Full
                                ? open("/dev/full", O_WRONLY)
                                : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            close(out);
            close(err);
            if (where == Stdout::Closed) {
                close(STDOUT_FILENO);
            }
            alarm(10);
            std::vector<char*> argv{const_cast<char*>(GAITNET_PATH)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(GAITNET_PATH, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ProcessResult result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = where == Stdout::File ? readFile(outPath) : "";
        result.err = readFile(errPath);
        return result;
    }

    // Files a write left behind: temporaries beside their targets.
    std::vector<std::string> strayTemporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp.") != std::string::npos) {
                names.push_back(name);
            }
        }
        return names;
    }

    std::string dir;
};

TEST_F(Gaitnet, RefusesBadCommandLinesAndUnopenableFilesWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                                   // no command
        {"frobnicate"},                                       // unknown command
        {"--bogus"},                                          // unknown option on the tool
        {"new", "--bogus"},                                   // unknown option on a command
        {"new", "--inputs", "0"},                             // not positive
        {"new", "--inputs", "5000"},                          // beyond any real network
        {"new", "--inputs", "x"},                             // not a number
        {"new", "--outputs", "-1"},                           // negative
        {"new", "--hidden", "0"},                             // no hidden layer
        {"new", "--hidden", "2,4"},                           // count says two, one size given
        {"new", "--hidden", "1,0"},                           // empty layer
        {"new", "--hidden", "1,abc"},                         // not a number
        {"new", "--hidden", "1,5,"},                          // dangling comma
        {"new", "--hidden", "2,4096,4096"},                   // too many weights in all
        {"new", "--seed", "-1"},                              // below the generator's states
        {"new", "--seed", "4294967296"},                      // beyond them
        {"show"},                                             // FILE missing
        {"show", "a.net", "extra"},                           // one file too many
        {"show", "missing.net"},                              // no such file
        {"offspring", "missing.net"},                         // no such file
        {"offspring", "."},                                   // a directory, not a file
        {"show", "a.net", "--expect", "9:5"},                 // malformed shape
        {"show", "a.net", "--expect", "9:0:8"},               // empty hidden layer
        {"show", "a.net", "--expect", "a:5:8"},               // not a number
        {"breed", "a.net", "b.net", "x.net"},                 // OUT_B missing
        {"breed", "a.net", "b.net", "nodir/x.net", "y.net"},  // cannot create the child file
    };
    for (const auto& args : cases) {
        const ProcessResult result = run(args);
        std::string line;
        for (const std::string& arg : args) {
            line += arg + " ";
        }
        EXPECT_EQ(result.status, 2) << line;
        EXPECT_EQ(result.out, "") << line;
        EXPECT_NE(result.err, "") << line;
    }
}

TEST_F(Gaitnet, PrintsHelpForTheToolAndEachCommand) {
    for (const char* command : {"", "new", "offspring", "breed", "show"}) {
        std::vector<std::string> args;
        if (*command != '\0') {
            args.push_back(command);
        }
        args.push_back("--help");
        const ProcessResult result = run(args);
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_NE(result.out.find("Usage"), std::string::npos) << command;
    }
}

// A damaged file or a shape other than the expected one takes the network
// reader's own exit: its line on standard output, status 1. The reader's
// line names no file, so a line on standard error does, first.
TEST_F(Gaitnet, DamagedOrUnexpectedFilesTakeTheReaderExit) {
    const struct {
        std::vector<std::string> args;
        const char* printed;
        const char* named;
    } cases[] = {
        {{"show", "a.net", "--expect", "9:4:8"}, kMismatchLine, "a.net"},
        {{"offspring", "a.net", "--expect", "8:5:8"}, kMismatchLine, "a.net"},
        {{"offspring", "a.net", "--expect", "9:5,5:8"}, kMismatchLine, "a.net"},
        {{"show", "badheader.net"}, kMismatchLine, "badheader.net"},
        {{"show", "hugeheader.net"}, kMismatchLine, "hugeheader.net"},
        {{"show", "truncated.net"}, kBadWeightLine, "truncated.net"},
        {{"offspring", "truncated.net", "--expect", "9:5:8"}, kBadWeightLine, "truncated.net"},
        // parents of two shapes: B is read with A's
        {{"breed", "a.net", "small.net", "x.net", "y.net"}, kMismatchLine, "small.net"},
        {{"breed", "truncated.net", "b.net", "x.net", "y.net"}, kBadWeightLine, "truncated.net"},
        {{"breed", "b.net", "truncated.net", "x.net", "y.net"}, kBadWeightLine, "truncated.net"},
        {{"breed", "small.net", "a.net", "x.net", "y.net"}, kMismatchLine, "a.net"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = run(c.args);
        EXPECT_EQ(result.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.out, c.printed) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(result.err, std::string("gaitnet: ") + c.named + ":\n")
            << c.args[0] << " " << c.args[1];
    }
    std::ifstream child(path("x.net"));
    EXPECT_FALSE(child.good());  // a failed breed leaves no child files
    EXPECT_EQ(strayTemporaries(), std::vector<std::string>{});
}

// The first child's file was truncated as soon as it was opened, before the
// second one turned out unwritable.
TEST_F(Gaitnet, BreedLeavesEveryFileAsItWasWhenAChildCannotBeWritten) {
    std::filesystem::create_directory(path("sub"));
    const struct {
        const char* secondChild;
        const char* reason;
    } cases[] = {
        {"nodir/c2.net", "No such file or directory"},
        {"sub", "not a regular file"},
    };
    for (const auto& c : cases) {
        writeFile(path("c1.net"), "kept\n");
        const ProcessResult result = run({"breed", "a.net", "b.net", "c1.net", c.secondChild});
        EXPECT_EQ(result.status, 2) << c.secondChild;
        EXPECT_EQ(result.err,
                  std::string("gaitnet: cannot write ") + c.secondChild + ": " + c.reason + "\n");
        EXPECT_EQ(readFile(path("c1.net")), "kept\n") << c.secondChild;
        EXPECT_EQ(strayTemporaries(), std::vector<std::string>{}) << c.secondChild;
    }
}

// Both children to one file used to leave child B followed by the tail of
// child A, which read as a sound network.
TEST_F(Gaitnet, BreedRefusesOneFileForBothChildren) {
    writeFile(path("x.net"), "kept\n");
    ASSERT_EQ(link(path("x.net").c_str(), path("hard.net").c_str()), 0);
    ASSERT_EQ(symlink("x.net", path("soft.net").c_str()), 0);
    const std::vector<std::vector<std::string>> childPairs = {
        {"x.net", "x.net"},    {"./x.net", "x.net"},     {"x.net", "hard.net"},
        {"soft.net", "x.net"}, {"new.net", "./new.net"}, {"new.net", "new.net"},
    };
    for (const auto& children : childPairs) {
        const ProcessResult result = run({"breed", "a.net", "b.net", children[0], children[1]});
        EXPECT_EQ(result.status, 2) << children[0] << " " << children[1];
        EXPECT_EQ(result.err, "gaitnet: cannot write both children to one file: " + children[0] +
                                  " and " + children[1] + " name the same file\n");
    }
    EXPECT_EQ(readFile(path("x.net")), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(path("new.net")));
}

// A command that prints and cannot is an error; one that prints nothing is
// not, whatever standard output is.
TEST_F(Gaitnet, AFailedWriteToStandardOutputIsAnError) {
    const char kFull[] = "gaitnet: cannot write standard output: No space left on device\n";
    const char kClosed[] = "gaitnet: cannot write standard output: Bad file descriptor\n";
    const struct {
        std::vector<std::string> args;
        Stdout where;
        int status;
        const char* err;
    } cases[] = {
        {{"new"}, Stdout::Full, 2, kFull},
        {{"new"}, Stdout::Closed, 2, kClosed},
        {{"offspring", "a.net"}, Stdout::Full, 2, kFull},
        {{"offspring", "a.net"}, Stdout::Closed, 2, kClosed},
        {{"show", "a.net"}, Stdout::Full, 2, kFull},
        {{"show", "a.net"}, Stdout::Closed, 2, kClosed},
        {{"show", "--help"}, Stdout::Full, 2, kFull},
        {{"breed", "a.net", "b.net", "x.net", "y.net"}, Stdout::Full, 0, ""},
        {{"breed", "a.net", "b.net", "x.net", "y.net"}, Stdout::Closed, 0, ""},
    };
    for (const auto& c : cases) {
        const ProcessResult result = run(c.args, c.where);
        EXPECT_EQ(result.status, c.status) << c.args[0] << " " << static_cast<int>(c.where);
        EXPECT_EQ(result.err, c.err) << c.args[0] << " " << static_cast<int>(c.where);
    }
}

// A FIFO without a writer used to block the read forever.
TEST_F(Gaitnet, InputsThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> cases = {
        {"show", "fifo"},
        {"offspring", "fifo"},
        {"breed", "fifo", "b.net", "x.net", "y.net"},
        {"breed", "a.net", "fifo", "x.net", "y.net"},
    };
    for (const auto& args : cases) {
        const ProcessResult result = run(args);
        EXPECT_EQ(result.status, 2) << args[0] << " " << args[1];
        EXPECT_EQ(result.err, "gaitnet: cannot read fifo: not a regular file\n")
            << args[0] << " " << args[1];
    }
}

TEST_F(Gaitnet, NewWritesTheNetworkAGeneratorInTheGivenStateDraws) {
    const NetworkShape small{2, {2, 3, 4}, 1};
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"new"}, networkText("0.000000", kLabShape, labWeights(1, kLabShape))},
        {{"new", "--seed", "7", "--inputs", "2", "--hidden", "3,2,3,4", "--outputs", "1"},
         networkText("0.000000", small, labWeights(7, small))},
    };
    for (const auto& c : cases) {
        const ProcessResult result = run(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.expected);
    }
}

// Reading the file draws the offspring, from state 1 or the given seed.
TEST_F(Gaitnet, OffspringWritesTheMutatedCopyOfTheFilesWeights) {
    const std::vector<float> parent = labWeights(1, kLabShape);
    const struct {
        std::vector<std::string> args;
        std::uint32_t state;
    } cases[] = {
        {{"offspring", "a.net"}, 1},
        {{"offspring", "a.net", "--expect", "9:5:8"}, 1},
        {{"offspring", "a.net", "--seed", "5"}, 5},
    };
    for (const auto& c : cases) {
        ReferenceRandom random(c.state);
        const ProcessResult result = run(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, networkText("0.000000", kLabShape, mutatedCopy(parent, random)));
    }
}

TEST_F(Gaitnet, BreedWritesTheTwoChildrenOfOneCrossover) {
    const ProcessResult result =
        run({"breed", "a.net", "b.net", "childA.net", "childB.net", "--seed", "3"});
    ASSERT_EQ(result.status, 0) << result.err;

    const std::vector<float> parentA = labWeights(1, kLabShape);
    const std::vector<float> parentB = labWeights(2, kLabShape);
    ReferenceRandom random(3);
    const int a = random.next();
    const int b = random.next();
    const double x = static_cast<float>(((a - b) / 32767.0 + 1.0) / 2.0);
    std::vector<float> childA, childB;
    std::size_t offset = 0;
    for (int layer = 1; layer <= 2; ++layer) {
        const int n = kLabShape.neuronCount(layer);
        const int leading = static_cast<int>(std::ceil(x * n));
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < kLabShape.weightsPerNeuron(layer); ++i, ++offset) {
                childA.push_back(j < leading ? parentA[offset] : parentB[offset]);
                childB.push_back(j < leading ? parentB[offset] : parentA[offset]);
            }
        }
    }
    const std::vector<float> mutatedA = mutatedCopy(childA, random);
    const std::vector<float> mutatedB = mutatedCopy(childB, random);
    EXPECT_EQ(readFile(path("childA.net")), networkText("0.000000", kLabShape, mutatedA));
    EXPECT_EQ(readFile(path("childB.net")), networkText("0.000000", kLabShape, mutatedB));
}

TEST_F(Gaitnet, ShowPrintsShapeFitnessAndWeights) {
    const ProcessResult result = run({"show", "b.net"});
    ASSERT_EQ(result.status, 0);
    for (const char* expected :
         {"fitness  12.500000\n", "inputs   9\n", "hidden   5  (1 layer)\n", "outputs  8\n",
          "weights  85\n", "hidden layer 1: 5 neurons, 9 weights each\n",
          "output layer: 8 neurons, 5 weights each\n"}) {
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected;
    }
    // The first neuron's row holds the file's first nine weights.
    std::string firstRow = "     0:";
    const std::vector<float> weights = labWeights(2, kLabShape);
    for (int i = 0; i < 9; ++i) {
        char cell[32];
        std::snprintf(cell, sizeof cell, " %10f", weights[i]);
        firstRow += cell;
    }
    EXPECT_NE(result.out.find(firstRow + "\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace gaitlab
