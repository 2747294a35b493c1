// A bounded, seeded fuzz run of a run directory's readers, under the
// sanitizers in the sanitizer build: valid checkpoints and run.json texts
// are damaged at random and read as resume and eval read them. Checkpoints
// are damaged inside their frame and sealed again, so that the fields are
// tried and not only the checksum; run.json texts are damaged byte by byte
// and value by value (a field's value swapped for another type or an
// extreme number). Every case must be read or refused in one line, never
// crash, read out of bounds or allocate beyond what its bytes justify.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "evolve/evolution.h"
#include "evolve/run_directory.h"
#include "io/record.h"
#include "support/record_bytes.h"
#include "targets.h"

namespace gaitlab {
namespace {

class Damager {
  public:
    explicit Damager(unsigned seed) : random(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // 1 to 4 edits of the bytes from `from` on.
    std::string bytes(std::string text, std::size_t from = 0) {
        const int edits = 1 + pick(4);
        for (int i = 0; i < edits; ++i) edit(text, from);
        return text;
    }

    // A random value of the JSON tree replaced by one of another type or an
    // extreme one.
    std::string value(const std::string& text) {
        nlohmann::json all = nlohmann::json::parse(text);
        std::vector<nlohmann::json*> nodes;
        const std::function<void(nlohmann::json&)> collect = [&](nlohmann::json& node) {
            nodes.push_back(&node);
            if (node.is_structured()) {
                for (auto& child : node) collect(child);
            }
        };
        collect(all);
        static const char* const kValues[] = {"null",
                                              "-1",
                                              "0",
                                              "1e308",
                                              "-1e-320",
                                              "3.5",
                                              "18446744073709551616",
                                              "18446744073709551615",
                                              "-9223372036854775808",
                                              "\"\"",
                                              "\"x\"",
                                              "[]",
                                              "{}",
                                              "[1e400]",
                                              "true",
                                              "2147483648",
                                              "[0, -1, 99999]",
                                              "\"walker\"",
                                              "\"lab\""};
        *nodes[pick(static_cast<int>(nodes.size()))] = nlohmann::json::parse(
            kValues[pick(sizeof kValues / sizeof kValues[0])], nullptr, false);
        return all.dump(pick(2) ? 2 : -1);
    }

  private:
    void edit(std::string& text, std::size_t from) {
        if (text.size() <= from) return;
        const std::size_t span = text.size() - from;
        const std::size_t at = from + static_cast<std::size_t>(pick(static_cast<int>(span)));
        static const std::uint64_t kCounts[] = {
            0, 1, 7, 85, 0xffffffffull, 100000000000ull, 400000000ull, ~0ull, 1ull << 63};
        switch (pick(6)) {
            case 0:
                text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
                break;
            case 1:
                text.insert(text.begin() + static_cast<long>(at), static_cast<char>(pick(256)));
                break;
            case 2:
                text.erase(at, 1 + pick(16));
                break;
            case 3:
                text.resize(at);
                break;
            case 4:
                text.insert(at, text.substr(at, pick(64)));
                break;
            default: {
                // A count or a length as the records hold them: eight bytes.
                const std::uint64_t count = kCounts[pick(sizeof kCounts / sizeof kCounts[0])];
                const std::size_t room = std::min<std::size_t>(8, text.size() - at);
                std::memcpy(text.data() + at, &count, room);
            }
        }
    }

    std::mt19937 random;
};

// The body of a framed record damaged and the frame made sound again.
std::string damagedInside(Damager& damager, const std::string& record) {
    namespace r = reference;
    std::string body = record.substr(r::kBodyAt, record.size() - r::kBodyAt - r::kChecksumSize);
    body = damager.bytes(body);
    std::string out = record.substr(0, r::kBodyAt) + body + std::string(r::kChecksumSize, '\0');
    const std::uint64_t length = body.size();
    std::memcpy(out.data() + r::kLengthAt, &length, sizeof length);
    return r::sealed(out);
}

int call(int (*target)(const std::uint8_t*, std::size_t), const std::string& bytes) {
    return target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(RunFilesFuzz, TheSeedsAreValidRunFiles) {
    for (const std::string& seed : fuzz::runJsonSeeds()) {
        EXPECT_NO_THROW(parseRunSettings(seed)) << seed;
    }
    for (const std::string& seed : fuzz::checkpointSeeds()) {
        EXPECT_NO_THROW(parseCheckpoint(seed, "checkpoint", 85));
    }
}

TEST(RunFilesFuzz, DamagedCheckpointsAreReadOrRefusedInOneLine) {
    const std::vector<std::string> seeds = fuzz::checkpointSeeds();
    Damager damager(20240611u);
    int read = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string& seed = seeds[damager.pick(static_cast<int>(seeds.size()))];
        // Mostly inside a sound frame; sometimes the frame itself.
        const std::string bytes =
            damager.pick(10) == 0 ? damager.bytes(seed) : damagedInside(damager, seed);
        ASSERT_EQ(call(fuzz::checkpoint, bytes), 0);
        try {
            parseCheckpoint(bytes, "checkpoint", 85);
            ++read;
        } catch (const RecordError& error) {
            ++refused;
            ASSERT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
        }
    }
    // The damage must both pass and fail, or the run proves little.
    RecordProperty("read", read);
    RecordProperty("refused", refused);
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

TEST(RunFilesFuzz, DamagedRunJsonIsReadOrRefusedInOneLine) {
    const std::vector<std::string> seeds = fuzz::runJsonSeeds();
    Damager damager(7u);
    int read = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string& seed = seeds[damager.pick(static_cast<int>(seeds.size()))];
        const std::string text = damager.pick(2) ? damager.value(seed) : damager.bytes(seed);
        ASSERT_EQ(call(fuzz::runJson, text), 0);
        try {
            parseRunSettings(text);
            ++read;
        } catch (const std::invalid_argument& error) {
            ++refused;
            ASSERT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
        }
    }
    RecordProperty("read", read);
    RecordProperty("refused", refused);
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace gaitlab
