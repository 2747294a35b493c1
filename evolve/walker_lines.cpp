/*
 * Measures suite results against the table of walker lines and writes the outcome as sentences or
 * csv. Results come either from suite rows already run (linesVerdict) or from running the tests
 * here (judgeWalker); both pass each test's summary through judgeLineTest and append in table
 * order. The text, the csv and the csv check rely on that order, and on rows of one line standing
 * next to each other.
 */
#include "evolve/walker_lines.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace gaitlab {

namespace {

constexpr const char* kVerdictHeader =
    "test,variant,upright,starts,mean_displacement,required_upright,required_displacement,met\n";

// Compares the words and not the pointers, since each row of the table spells its line out in its
// own literal.
bool sameLine(const WalkerLineTest& a, const WalkerLineTest& b) {
    return std::strcmp(a.line, b.line) == 0;
}

}  // namespace

bool isLineTest(const WalkerLineTest& row, const SuiteTest& test) {
    return test.name == row.test && test.variant == row.variant && test.size == row.size;
}

// Adding 99 before the whole-number division rounds up: 90 percent of 50 starts is 4599 / 100 =
// 45, and of 7 starts 729 / 100 = 7, where 6.3 would fall between.
int requiredUpright(int percent, int starts) { return (percent * starts + 99) / 100; }

LineTestResult judgeLineTest(const WalkerLineTest& row, const SuiteSummary& summary) {
    LineTestResult result{.row = &row,
                          .summary = summary,
                          .requiredUpright = requiredUpright(row.uprightPercent, summary.starts)};
    // With no starts the required count is 0 and 0 upright would reach it, so an empty summary is
    // ruled out first. A row asking kAnyDisplacement compares with minus infinity, which any
    // finite mean passes.
    result.met = summary.starts > 0 && summary.upright >= result.requiredUpright &&
                 summary.meanDisplacement >= row.leastDisplacement;
    return result;
}

bool WalkerVerdict::complete() const { return tests.size() == std::size(kWalkerLines); }

// False as well when no test of the first line was judged, so that an absent result does not pass
// for a met one.
bool WalkerVerdict::firstLineMet() const {
    bool judged = false;
    for (const LineTestResult& t : tests) {
        if (!sameLine(*t.row, kWalkerLines[0])) continue;
        if (!t.met) return false;
        judged = true;
    }
    return judged;
}

bool WalkerVerdict::everyLineMet() const {
    if (!complete()) return false;
    for (const LineTestResult& t : tests) {
        if (!t.met) return false;
    }
    return true;
}

WalkerVerdict linesVerdict(const std::vector<SuiteRow>& rows) {
    WalkerVerdict verdict;
    for (const WalkerLineTest& row : kWalkerLines) {
        for (const SuiteRow& r : rows) {
            if (isLineTest(row, *r.test)) {
                verdict.tests.push_back(judgeLineTest(row, summarise(rows, *r.test)));
                // The rows hold one entry per start, and summarise has already been given them
                // all; going on would add the same test again for each further start and upset the
                // count complete() compares.
                break;
            }
        }
    }
    return verdict;
}

WalkerVerdict judgeWalker(const EpisodeSettings& episode, const std::vector<float>& weights,
                          std::uint64_t seed, JobRunner& runner,
                          const std::function<void(int done, int of)>& onTest) {
    const std::vector<SuiteTest> tests = sturdyTests();
    WalkerVerdict verdict;
    for (const WalkerLineTest& row : kWalkerLines) {
        for (const SuiteTest& test : tests) {
            if (!isLineTest(row, test)) continue;
            const std::vector<SuiteTest> one{test};
            const std::vector<SuiteRow> rows =
                runSuite(one, episode, weights, seed, kWalkerLineStarts, runner);
            verdict.tests.push_back(judgeLineTest(row, summarise(rows, one[0])));
        }
        // Called once per table row, after its batch, with the results gathered so far.
        if (onTest) onTest(static_cast<int>(verdict.tests.size()), std::size(kWalkerLines));
    }
    return verdict;
}

long long walkerJudgingEpisodes() {
    return static_cast<long long>(std::size(kWalkerLines)) * kWalkerLineStarts;
}

std::vector<std::string> verdictLines(const WalkerVerdict& verdict) {
    std::vector<std::string> lines;
    std::vector<const char*> shortOf;
    // The inner loop advances i past every row of the same line, and its first pass always
    // matches, so the outer loop ends. The two sideways push rows thus become one line, such as
    // "left 41 of 50 upright (40 asked); right 38 of 50 upright (40 asked): not met".
    for (std::size_t i = 0; i < verdict.tests.size();) {
        const WalkerLineTest& line = *verdict.tests[i].row;
        std::string text = std::string(line.line) + ":";
        bool met = true;
        const char* between = " ";
        for (; i < verdict.tests.size() && sameLine(*verdict.tests[i].row, line); ++i) {
            const LineTestResult& t = verdict.tests[i];
            char part[160];
            std::snprintf(part, sizeof part, "%s%s%s%d of %d upright (%d asked)", between,
                          t.row->variant, *t.row->variant ? " " : "", t.summary.upright,
                          t.summary.starts, t.requiredUpright);
            text += part;
            if (t.row->leastDisplacement != kAnyDisplacement) {
                std::snprintf(part, sizeof part, ", mean displacement %.2f (%g asked)",
                              t.summary.meanDisplacement, t.row->leastDisplacement);
                text += part;
            }
            met = met && t.met;
            between = "; ";
        }
        lines.push_back(text + (met ? ": met" : ": not met"));
        if (!met) shortOf.push_back(line.line);
    }
    // An incomplete verdict ends without a closing sentence, as the tests not judged could change
    // it.
    if (!verdict.complete()) return lines;
    if (verdict.everyLineMet()) {
        lines.push_back("meets every line");
    } else if (!verdict.firstLineMet()) {
        lines.push_back("falls short of the first line");
    } else {
        std::string sentence = "meets the first line, falls short of ";
        for (std::size_t i = 0; i < shortOf.size(); ++i) {
            sentence += std::string(i == 0 ? "" : " and ") + shortOf[i];
        }
        lines.push_back(sentence);
    }
    return lines;
}

std::string verdictCsv(const WalkerVerdict& verdict) {
    std::string csv = kVerdictHeader;
    for (const LineTestResult& t : verdict.tests) {
        // Stays empty when no displacement is asked, so that the file holds a blank field and not
        // an infinity.
        char least[32] = "";
        if (t.row->leastDisplacement != kAnyDisplacement) {
            std::snprintf(least, sizeof least, "%g", t.row->leastDisplacement);
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s,%s,%d,%d,%.6f,%d,%s,%s\n", t.row->test, t.row->variant,
                      t.summary.upright, t.summary.starts, t.summary.meanDisplacement,
                      t.requiredUpright, least, t.met ? "yes" : "no");
        csv += line;
    }
    return csv;
}

bool verdictCsvMeetsEveryLine(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    // getline drops the line's end, which the header constant includes, so it is put back before
    // comparing.
    if (!std::getline(in, line) || line + "\n" != kVerdictHeader) return false;
    std::size_t rows = 0;
    for (const WalkerLineTest& row : kWalkerLines) {
        if (!std::getline(in, line)) return false;
        const std::string start = std::string(row.test) + "," + row.variant + ",";
        // Each row must be the table's next test and variant and end in yes; the counts between
        // are not read.
        if (line.rfind(start, 0) != 0 || line.size() < 4 ||
            line.compare(line.size() - 4, 4, ",yes") != 0) {
            return false;
        }
        ++rows;
    }
    // A line left over after the table's last row makes the text something other than a whole
    // verdict, so it is refused too.
    return rows == std::size(kWalkerLines) && !std::getline(in, line);
}

}  // namespace gaitlab
