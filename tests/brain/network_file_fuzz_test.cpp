// A bounded, seeded fuzz run of the network file reader: valid files are
// damaged at random (bytes flipped, inserted, deleted, swapped for extreme
// numbers, files cut short) and read back. No case may crash, read past the
// end or take more than the file's own weights; under ASan and UBSan this
// also checks every read and allocation.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "brain/network_file.h"
#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "net_rows.h"
#include "network_text.h"

namespace gaitlab {
namespace {

using reference::allWeights;
using reference::File;
using reference::streamWith;

struct Base {
    NetworkShape shape;
    std::string text;
};

std::vector<Base> validFiles() {
    std::vector<Base> bases;
    RandomSource generator;
    for (const NetworkShape& shape :
         {NetworkShape{9, {5}, 8}, NetworkShape{2, {2}, 1}, NetworkShape{3, {2, 3, 4}, 2}}) {
        NeuralNet net(reference::labNet(shape), generator);
        net.setFitness(1.25f);
        bases.push_back({shape, reference::savedText(net)});
    }
    return bases;
}

class Damager {
  public:
    explicit Damager(unsigned seed) : random(seed) {}

    std::string damage(std::string text) {
        const int edits = 1 + pick(4);
        for (int i = 0; i < edits; ++i) {
            edit(text);
        }
        return text;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  private:
    void edit(std::string& text) {
        static const char kAlphabet[] = "0123456789-+.eE \n\t\r\0xnaif";
        static const char* const kExtremes[] = {"2147483648", "-2147483649", "99999999999999999999",
                                                "4294967298", "1e39",        "-1e-50",
                                                "nan",        "inf",         "0x1p3",
                                                "2000000000", "-1",          ""};
        const int at = text.empty() ? 0 : pick(static_cast<int>(text.size()));
        const char someByte = kAlphabet[pick(sizeof kAlphabet - 1)];
        switch (pick(7)) {
            case 0:
                if (!text.empty()) {
                    text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
                }
                break;
            case 1:
                if (!text.empty()) {
                    text[at] = someByte;
                }
                break;
            case 2:
                text.insert(text.begin() + at, someByte);
                break;
            case 3:
                text.erase(at, 1 + pick(8));
                break;
            case 4:
                text.resize(at);
                break;
            case 5:
                text.insert(at, text.substr(at, pick(40)));
                break;
            default: {
                // Replace the token around `at` by an extreme one.
                std::size_t begin = at;
                while (begin > 0 && !std::isspace(static_cast<unsigned char>(text[begin - 1]))) {
                    --begin;
                }
                std::size_t end = at;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) {
                    ++end;
                }
                text.replace(begin, end - begin,
                             kExtremes[pick(sizeof kExtremes / sizeof kExtremes[0])]);
            }
        }
    }

    std::mt19937 random;
};

TEST(NetworkFileFuzz, DamagedFilesAreReadOrRefusedNeverMisread) {
    const std::vector<Base> bases = validFiles();
    Damager damager(20240611u);
    int refused = 0;
    int read = 0;
    for (int round = 0; round < 4000; ++round) {
        const Base& base = bases[damager.pick(static_cast<int>(bases.size()))];
        const std::string text = damager.damage(base.text);

        NetworkFileContents contents;
        bool readable = true;
        try {
            contents = readNetworkFile(streamWith(text).get(), base.shape);
        } catch (const NetworkFileError&) {
            readable = false;
        }
        if (readable) {
            ++read;
            ASSERT_EQ(contents.weights.size(), static_cast<std::size_t>(base.shape.weightCount()));
            for (float weight : contents.weights) {
                ASSERT_TRUE(std::isfinite(weight));
            }
            // The real reader builds exactly what the checked read found.
            const auto net = reference::netFromText(text, reference::labNet(base.shape));
            ASSERT_EQ(allWeights(*net), contents.weights);
        } else {
            ++refused;
        }

        // The tool's path: the file's own shape, peeked, then read with it.
        const File stream = streamWith(text);
        try {
            const NetworkShape shape = peekNetworkHeader(stream.get()).shape;
            ASSERT_TRUE(isPlausibleShape(shape));
            ASSERT_EQ(std::ftell(stream.get()), 0L);
            readNetworkFile(stream.get(), shape);
        } catch (const NetworkFileError&) {
        }
    }
    // The damage must both pass and fail sometimes, or the run proves little.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

// Refused files through the real constructor: each must throw the fault
// the checked read found, never crash or build a network.
TEST(NetworkFileFuzz, RefusedFilesThrowTheirFaultFromTheRealConstructor) {
    const std::vector<Base> bases = validFiles();
    Damager damager(7u);
    int refused = 0;
    while (refused < 200) {
        const Base& base = bases[damager.pick(static_cast<int>(bases.size()))];
        const std::string text = damager.damage(base.text);
        std::optional<NetworkFileFault> fault;
        try {
            readNetworkFile(streamWith(text).get(), base.shape);
        } catch (const NetworkFileError& error) {
            fault = error.fault();
        }
        if (!fault) continue;
        ++refused;
        try {
            reference::netFromText(text, reference::labNet(base.shape));
            FAIL() << "a refused file built a network";
        } catch (const NetworkFileError& error) {
            ASSERT_EQ(error.fault(), fault);
        }
    }
}

}  // namespace
}  // namespace gaitlab
