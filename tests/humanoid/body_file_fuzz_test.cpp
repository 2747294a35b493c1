// A bounded, seeded fuzz run of the body file reader: the built-in bodies'
// files are damaged at random, byte by byte (bytes flipped, inserted,
// deleted, values swapped for extreme ones, files cut short) and value by
// value (numbers made extreme, lists grown past any count a figure has),
// and read through the fuzz target. Every case is read or refused with one
// line; none may crash or hang, and whatever reads must build, sense and
// step through a short episode without the engine refusing it. Under ASan
// and UBSan this also checks every read.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "fuzz/targets.h"
#include "humanoid/body_library.h"

namespace gaitlab {
namespace {

using nlohmann::json;

class Damager {
  public:
    explicit Damager(unsigned seed) : random(seed) {}

    std::string damage(std::string text) {
        const int edits = 1 + pick(2);
        for (int i = 0; i < edits; ++i) edit(text);
        return text;
    }

    // One to three values of the JSON tree made extreme: a number replaced
    // by one at or past what any bound allows, or scaled by powers of ten;
    // any value replaced by one of another type; a list grown past the
    // counts a figure has; a segment turned by an extreme quaternion.
    std::string values(const std::string& text) {
        json body = json::parse(text);
        const int edits = 1 + pick(3);
        for (int i = 0; i < edits; ++i) editValue(body);
        return body.dump(pick(2) ? 2 : -1);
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

    void editValue(json& body) {
        std::vector<json*> numbers, lists, all;
        const std::function<void(json&)> collect = [&](json& node) {
            if (node.is_number()) numbers.push_back(&node);
            if (node.is_array() && !node.empty()) lists.push_back(&node);
            if (node.is_structured()) {
                for (json& child : node) {
                    all.push_back(&child);
                    collect(child);
                }
            }
        };
        collect(body);
        // Earlier edits may have left nothing of a kind to edit.
        if (numbers.empty() || lists.empty() || all.empty()) return;
        static const double kNumbers[] = {1e200, -1e200, 1e-320, -1e-320,      0,    -0.0, 1e-7,
                                          1e7,   1e38,   -1e38,  1e-4,         1e6,  -1,   0.5,
                                          3.5,   4,      1001,   2147483648.0, 1e300};
        static const char* const kOthers[] = {"null", "\"\"",      "[]",        "{}",
                                              "true", "\"torso\"", "[0, 0, 0]", "[1e200, 0, 0, 0]"};
        // Mostly numbers; lists grown seldom, for their texts are long to parse.
        const int what = pick(20);
        if (what < 8) {
            *numbers[pick(static_cast<int>(numbers.size()))] =
                kNumbers[pick(sizeof kNumbers / sizeof kNumbers[0])];
        } else if (what < 12) {
            json& number = *numbers[pick(static_cast<int>(numbers.size()))];
            number = number.get<double>() * std::pow(10.0, pick(17) - 8);
        } else if (what < 16) {
            *all[pick(static_cast<int>(all.size()))] =
                json::parse(kOthers[pick(sizeof kOthers / sizeof kOthers[0])]);
        } else if (what < 19) {
            // A turn given where the body has none, of extreme parts.
            json& segments = body["segments"];
            if (!segments.is_array() || segments.empty()) return;
            json& segment = segments[pick(static_cast<int>(segments.size()))];
            if (!segment.is_object()) return;
            json& turn = segment["orientation"] = {1, 0, 0, 0};
            turn[pick(4)] = kNumbers[pick(sizeof kNumbers / sizeof kNumbers[0])];
        } else {
            // Repeated to a count at a bound, or just past one.
            static const std::size_t kCounts[] = {500, 501, 1001};
            json& list = *lists[pick(static_cast<int>(lists.size()))];
            const std::size_t count = kCounts[pick(sizeof kCounts / sizeof kCounts[0])];
            for (std::size_t i = 0; list.size() < count; ++i) list.push_back(list[i]);
        }
    }

    std::mt19937 random;
};

TEST(BodyFileFuzz, TheSeedsAreTheBuiltInBodiesAndRead) {
    const std::vector<std::string> seeds = fuzz::bodyFileSeeds();
    ASSERT_EQ(seeds.size(), builtInBodyNames().size());
    for (const std::string& seed : seeds) EXPECT_EQ(fuzz::readBodyFile(seed), fuzz::BodyFate::Read);
}

TEST(BodyFileFuzz, DamagedFilesAreReadOrRefusedInOneLine) {
    const std::vector<std::string> bases = fuzz::bodyFileSeeds();
    Damager damager(20261217u);
    int read = 0, refused = 0;
    for (int round = 0; round < 6000; ++round) {
        const std::string text =
            damager.damage(bases[damager.pick(static_cast<int>(bases.size()))]);
        (fuzz::readBodyFile(text) == fuzz::BodyFate::Read ? read : refused) += 1;
    }
    // The damage must both pass and fail sometimes, or the run proves little.
    RecordProperty("read", read);
    RecordProperty("refused", refused);
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

TEST(BodyFileFuzz, ExtremeValuesAreReadOrRefusedInOneLine) {
    const std::vector<std::string> bases = fuzz::bodyFileSeeds();
    Damager damager(20240807u);
    int read = 0, refused = 0;
    for (int round = 0; round < 2000; ++round) {
        const std::string text =
            damager.values(bases[damager.pick(static_cast<int>(bases.size()))]);
        (fuzz::readBodyFile(text) == fuzz::BodyFate::Read ? read : refused) += 1;
    }
    RecordProperty("read", read);
    RecordProperty("refused", refused);
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace gaitlab
