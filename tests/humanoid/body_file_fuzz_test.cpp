// A bounded, seeded fuzz run of the body file reader: the built-in bodies'
// files are damaged at random (bytes flipped, inserted, deleted, numbers
// swapped for extreme ones, files cut short) and read back. Every case is
// read or refused with one line; none may crash, hang or read a body that
// cannot be built. Under ASan and UBSan this also checks every read.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "humanoid/body_file.h"
#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

class Damager {
  public:
    explicit Damager(unsigned seed) : random(seed) {}

    std::string damage(std::string text) {
        const int edits = 1 + pick(2);
        for (int i = 0; i < edits; ++i) edit(text);
        return text;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  private:
    void edit(std::string& text) {
        static const char kAlphabet[] = "0123456789-+.eE \n\"{}[],:truefalsn";
        static const char* const kExtremes[] = {
            "1e400", "-1e400", "0",  "-0",   "1e-320", "-1",        "3.5",   "99999999999999999999",
            "\"\"",  "[]",     "{}", "null", "true",   "\"torso\"", "\"x\"", "1e38"};
        const int at = text.empty() ? 0 : pick(static_cast<int>(text.size()));
        const char someByte = kAlphabet[pick(sizeof kAlphabet - 1)];
        switch (pick(6)) {
            case 0:
                if (!text.empty()) text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
                break;
            case 1:
                text.insert(text.begin() + at, someByte);
                break;
            case 2:
                text.erase(at, 1 + pick(12));
                break;
            case 3:
                text.resize(at);
                break;
            default: {
                // Replace the value after a colon near `at` by an extreme one.
                const std::size_t colon = text.find(':', at);
                if (colon == std::string::npos) break;
                std::size_t end = colon + 1;
                while (end < text.size() && text[end] != ',' && text[end] != '}' &&
                       text[end] != '\n') {
                    ++end;
                }
                text.replace(colon + 1, end - colon - 1,
                             kExtremes[pick(sizeof kExtremes / sizeof kExtremes[0])]);
            }
        }
    }

    std::mt19937 random;
};

class BodyFileFuzz : public testing::WorldFixture {};

TEST_F(BodyFileFuzz, DamagedFilesAreReadOrRefusedInOneLine) {
    std::vector<std::string> bases;
    for (const EmbeddedBody& body : embeddedBodies()) bases.emplace_back(body.text);
    Damager damager(20261217u);
    int read = 0, refused = 0;
    for (int round = 0; round < 6000; ++round) {
        const std::string text =
            damager.damage(bases[damager.pick(static_cast<int>(bases.size()))]);
        try {
            auto body = std::make_shared<const BodyDefinition>(parseBody(text, "fuzz.json"));
            ++read;
            // Whatever reads builds, senses and drives without a fault.
            Humanoid figure(sim, body, Placement{{0, 5, 0}, {0, 0, 0}}, nullptr);
            ASSERT_EQ(static_cast<int>(figure.senseInputs().size()), body->inputCount());
            figure.lockJoints();
        } catch (const BodyFileError& error) {
            ++refused;
            const std::string message = error.what();
            ASSERT_EQ(message.rfind("fuzz.json: ", 0), 0u) << message;
            ASSERT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    // The damage must both pass and fail sometimes, or the run proves little.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace gaitlab
