// A body the physics engine's solver gives up on, run and evaluated as a
// user would: its episodes are invalid and counted so, the terminal gets one
// line saying why instead of the engine's own hundreds, and the status is
// that of any run that finished.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gaitevolve_fixture.h"
#include "support/exact_block_body.h"

namespace gaitlab {
namespace {

// "gaitevolve: <where>the physics engine's solver gave up in N of N
// episodes, each scored invalid (ODE message 3: LCP internal error, ...)".
void expectToldOnce(const std::string& err, const std::string& where, long long episodes) {
    EXPECT_EQ(err.find("ODE Message"), std::string::npos) << err;
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_EQ(lines.size(), 1u) << err;
    const std::string all = std::to_string(episodes);
    EXPECT_EQ(lines[0].rfind("gaitevolve: " + where + "the physics engine's solver gave up in " +
                                 all + " of " + all +
                                 " episodes, each scored invalid (ODE message 3: LCP internal "
                                 "error, s <= 0 (s=",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find("); see docs/robustness.md"), std::string::npos) << lines[0];
}

TEST_F(Gaitevolve, EpisodesTheEngineGaveUpInAreInvalidAndToldOfOnce) {
    writeFile(path("block.json"), testing::kExactBlockBody);
    // Four candidates on one start, two of them validated on 10 starts and
    // the better confirmed on 40 more, every generation.
    const process::Result ran = run(
        Args{"run", "--out", "r", "--generations", "3", "--body", "block.json", "--workers", "2"} +
        kTinyOfAnyBody);
    ASSERT_EQ(ran.status, 0) << ran.err;
    expectToldOnce(ran.err, "generation 0: ", 4 + 2 * 10 + 40);
    const std::vector<std::string> generations = linesOf(ran.out);
    ASSERT_EQ(generations.size(), 3u) << ran.out;
    for (const std::string& line : generations) {
        EXPECT_NE(line.find("best -1000.000"), std::string::npos) << line;
        EXPECT_NE(line.find("fell/flew/invalid   0/0/4 "), std::string::npos) << line;
    }
    const std::string csv = readFile(path("r/generations.csv"));
    EXPECT_EQ(columnOf(csv, "invalid"), (std::vector<double>{4, 4, 4})) << csv;

    const process::Result evaluated = run({"eval", "r/champion.net", "--starts", "3"});
    ASSERT_EQ(evaluated.status, 0) << evaluated.err;
    expectToldOnce(evaluated.err, "", 3);
    const std::vector<std::string> table = linesOf(evaluated.out);
    ASSERT_EQ(table.size(), 1u + 3u + 1u) << evaluated.out;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NE(table[k].find("-1000.000  invalid"), std::string::npos) << table[k];
    }

    const process::Result suite =
        run({"eval", "r/champion.net", "--suite", "ground", "--starts", "2", "--workers", "2"});
    ASSERT_EQ(suite.status, 0) << suite.err;
    expectToldOnce(suite.err, "", 5 * 2);
    const std::vector<std::string> rows = linesOf(readFile(path("r/suite.csv")));
    ASSERT_EQ(rows.size(), 1u + 5u * 2u);
    const std::vector<std::string> header = fieldsOf(rows[0]);
    const std::size_t outcome = std::find(header.begin(), header.end(), "outcome") - header.begin();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(fieldsOf(rows[i]).at(outcome), "invalid") << rows[i];
    }
}

}  // namespace
}  // namespace gaitlab
