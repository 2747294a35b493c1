#pragma once

// gaitevolve run as a separate process in a fresh directory, and the tiny
// runs and network files its tests start from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gaitevolve_files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gaitlab {

using namespace gaitevolve_files;

inline const char kMismatchLine[] =
    "Error: Input neural net file has an unexpected number of neurons.  Quitting...\n";

// Tiny runs, of any body; kTiny's are of the sound body, whose 85-weight
// networks the files here are written for.
inline const Args kTinyOfAnyBody = {"--seconds", "0.5", "--starts", "1", "--popsize", "4"};
inline const Args kTiny = Args{"--body", "sound"} + kTinyOfAnyBody;

// One column of a csv by its header name, as numbers.
inline std::vector<double> columnOf(const std::string& csv, const std::string& name) {
    const std::vector<std::string> lines = linesOf(csv);
    std::vector<double> values;
    if (lines.empty()) return values;
    const std::vector<std::string> header = fieldsOf(lines[0]);
    const std::size_t column = std::find(header.begin(), header.end(), name) - header.begin();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = fieldsOf(lines[i]);
        values.push_back(column < fields.size() ? std::strtod(fields[column].c_str(), nullptr)
                                                : -1.0);
    }
    return values;
}

// A network file as the lab writes it: fitness, inputs, hidden layers, outputs,
// then one weight a line.
inline std::string networkText(const std::vector<int>& hidden, double weight) {
    std::string text = "0.000000\n9\n" + std::to_string(hidden.size()) + " ";
    int weights = 0, inputs = 9;
    for (int size : hidden) {
        text += std::to_string(size) + " ";
        weights += inputs * size;
        inputs = size;
    }
    weights += inputs * 8;
    text += "\n8\n";
    char line[32];
    std::snprintf(line, sizeof line, "%f\n", weight);
    for (int i = 0; i < weights; ++i) text += line;
    return text;
}

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

class Gaitevolve : public TempDirTest {
  protected:
    // Runs the tool in the test's directory; relative paths name files there.
    process::Result run(const Args& args, unsigned alarmSeconds = 120) const {
        return process::run(GAITEVOLVE_PATH, args, dir, alarmSeconds);
    }

    // Runs the tool and expects it to succeed.
    void succeed(const Args& args) const {
        const process::Result result = run(args);
        EXPECT_EQ(result.status, 0) << process::commandLine(args) << "\n" << result.err;
    }
};

}  // namespace gaitlab
