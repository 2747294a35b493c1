#pragma once

// What the gaitevolve tests read from a run: its files, its generations.csv
// and the processes it leaves, and the argument lists they start it with.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace gaitlab::gaitevolve_files {

using Args = std::vector<std::string>;

inline Args operator+(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string readFile(const std::string& path) { return process::readFile(path); }

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

inline int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The csv without its wall_seconds column, the one thing two runs of the
// same seed may differ in.
inline std::string withoutWallSeconds(const std::string& csv) {
    const std::vector<std::string> lines = linesOf(csv);
    if (lines.empty()) return "";
    const std::vector<std::string> header = fieldsOf(lines[0]);
    const auto column = std::find(header.begin(), header.end(), "wall_seconds") - header.begin();
    EXPECT_LT(column, static_cast<long>(header.size())) << "no wall_seconds column";
    std::string out;
    for (const std::string& line : lines) {
        std::vector<std::string> fields = fieldsOf(line);
        EXPECT_EQ(fields.size(), header.size()) << line;
        if (column < static_cast<long>(fields.size())) fields.erase(fields.begin() + column);
        for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
        out += '\n';
    }
    return out;
}

// The generation column of generations.csv, in file order.
inline std::vector<long long> generationsIn(const std::string& csv) {
    std::vector<long long> generations;
    const std::vector<std::string> lines = linesOf(csv);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        generations.push_back(std::atoll(fieldsOf(lines[i])[0].c_str()));
    }
    return generations;
}

inline std::vector<long long> countingFrom0(long long count) {
    std::vector<long long> numbers(count);
    for (long long i = 0; i < count; ++i) numbers[i] = i;
    return numbers;
}

// Every file under `root` by relative path, with its bytes.
inline std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        tree[relative] = entry.is_regular_file() ? readFile(entry.path().string()) : "<dir>";
    }
    return tree;
}

// The processes whose parent is `parent`, from /proc.
inline std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks, not ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent) children.push_back(pid);
    }
    ::closedir(proc);
    return children;
}

}  // namespace gaitlab::gaitevolve_files
