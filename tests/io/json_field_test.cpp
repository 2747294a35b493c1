// The typed reader of JSON files' fields: a fault is one line naming the
// file and the path, thrown as the reader's own error, with the wrong value
// shown where the reader asks for it.
#include "io/json_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace gaitlab {
namespace {

using nlohmann::json;

// Two readers' errors, as a body file's and run.json's are.
class BodyFault : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
// Neither fault derives from the other, so a handler for one lets the other pass: a reader that
// throws the wrong kind is not mistaken for a right one.
class RunFault : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The first member opens each message. The flag left out here leaves the wrong value unsaid: for
// gravity's "down" this reader stops at "expected true or false", where the one below adds "not"
// and the value.
const JsonFaults kBodyFaults{"my.json: ", [](const std::string& line) { throw BodyFault(line); }};
const JsonFaults kRunFaults{"", [](const std::string& line) { throw RunFault(line); }, true};

// Fault appears in no argument, so the caller has to name it. Any other exception leaves the
// function and fails the test.
template <class Fault>
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const Fault& fault) {
        return fault.what();
    }
    // Matches no expected line, so a read that wrongly succeeds fails the comparison.
    return "read without complaint";
}

TEST(JsonField, AFaultNamesTheFileAndThePathInTheReadersOwnError) {
    const json file =
        json::parse(R"({"world": {"gravity": "down", "sizes": [1, 2, -3]}, "seed": -1})");
    // With an empty starting path, messages begin at the first key, as in "world.gravity".
    const JsonField body(file, "", kBodyFaults);
    const JsonField run(file, "", kRunFaults);
    // clang-format off
    const struct {
        // Held back as a function so that the fault is thrown inside refusal's try, not while the
        // table is built.
        std::function<void()> read;
        // Exactly one is filled in each case; the empty one tells which reader is not under test.
        std::string body, run;  // each reader's line
    } cases[] = {
        {[&] { body.at("world").at("gravity").number(); },
         "my.json: world.gravity: expected a number", ""},
        {[&] { run.at("world").at("gravity").truth(); },
         "", "world.gravity: expected true or false, not \"down\""},
        {[&] { body.at("world").at("gravity").truth(); },
         "my.json: world.gravity: expected true or false", ""},
        {[&] { body.at("world").at("sizes").at(std::size_t{2}).positive(); },
         "my.json: world.sizes[2]: must be greater than 0", ""},
        {[&] { run.at("world").at("sizes").wholes(3, 0, 10); },
         "", "world.sizes[2]: -3 is not a whole number from 0 to 10"},
        {[&] { run.at("world").at("sizes").reals(2); },
         "", "world.sizes: 3 values where at most 2 belong"},
        {[&] { run.at("seed").seed(); },
         "", "seed: -1 is not a seed: a whole number from 0 to 18446744073709551615"},
        {[&] { run.at("world").at("mass"); }, "", "world: missing field 'mass'"},
        {[&] { body.at("world").only({"gravity"}); }, "my.json: world.sizes: no such field", ""},
        {[&] { body.at("world").at("sizes").numbers<2>(); },
         "my.json: world.sizes: expected an array of 2 numbers", ""},
        {[&] { run.at("world").at("sizes").at(std::size_t{0}).real(1.5, 1e-6); },
         "", "world.sizes[0]: 1 is not a number from 1.5 to 1e-06"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const bool ofBody = !c.body.empty();
        // For wholes(3, 0, 10), three values fit the limit, 1 and 2 are in range, and -3 at index
        // 2 gives the line.
        EXPECT_EQ(ofBody ? refusal<BodyFault>(c.read) : refusal<RunFault>(c.read),
                  ofBody ? c.body : c.run);
    }
}

TEST(JsonField, ReadsWhatIsThere) {
    // The seed is 2^64 - 1, the largest 64-bit value; passing through a double would round it to
    // 2^64.
    const json file = json::parse(
        R"({"name": "walker", "on": true, "size": [0.7, 0.3, 1.5], "seed": 18446744073709551615,
            "hidden": [16, 8], "steps": 60})");
    const JsonField top(file, "", kRunFaults);
    EXPECT_EQ(top.at("name").text(), "walker");
    EXPECT_TRUE(top.at("on").truth());
    // Compared as a float: 0.3f and the double 0.3 differ.
    EXPECT_EQ(top.at("size").singles<3>()[1], 0.3f);
    EXPECT_EQ(top.at("seed").seed(), 18446744073709551615ull);
    // Two values under a limit of 4: the count is a maximum, not an exact length.
    EXPECT_EQ(top.at("hidden").wholes(4, 1, 100), (std::vector<int>{16, 8}));
    EXPECT_EQ(top.at("steps").integer(1, 60), 60);
    // Both bounds are inclusive, so a range of 60 to 60 still admits 60.
    EXPECT_EQ(top.at("steps").whole(60, 60), 60);
    EXPECT_EQ(top.at("size").size(3), 3u);
    EXPECT_TRUE(top.has("on"));
    // The field holds a plain true, not an object; asking it for a member answers false instead of
    // throwing.
    EXPECT_FALSE(top.at("on").has("on"));
}

}  // namespace
}  // namespace gaitlab
