#pragma once

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "names/name_table.h"

namespace gaitlab {

// The programs' command-line mistakes end in one line on standard error, as
// their other errors do; CLI11's own report spans several.
inline constexpr int kUsageError = 2;

// A request that parses but that the program refuses; it ends the program
// with one line on standard error and kUsageError.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline int reportParseError(const char* program, const CLI::ParseError& error) {
    std::string message = error.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "%s: %s (see --help)\n", program, message.c_str());
    return kUsageError;
}

// Parses the command line of `app`. Nothing means go on; otherwise the
// status to exit with: 0 once --help is printed, kUsageError once one line
// beginning with `program` says what is wrong. A `quiet` program prints
// neither (an mpirun rank that rank 0 speaks for).
inline std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                           const char* program, bool quiet = false) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return quiet ? 0 : app.exit(help);
    } catch (const CLI::ParseError& error) {
        return quiet ? kUsageError : reportParseError(program, error);
    }
    return std::nullopt;
}

// "word: help; word: help" in the table's order, " (default)" after the
// default's help.
template <typename Enum, std::size_t N>
std::string choiceHelp(const NameTable<Enum, N>& names,
                       std::optional<std::common_type_t<Enum>> byDefault = std::nullopt) {
    std::string help;
    for (const Named<Enum>& entry : names) {
        help += std::string(help.empty() ? "" : "; ") + entry.name + ": " + entry.help;
        if (entry.value == byDefault) help += " (default)";
    }
    return help;
}

// An option whose value is one of the table's words, stored as its value in
// `target` (the enum, or a std::optional of it that stays empty unless the
// option is given). --help lists the words in the table's order.
template <typename Target, typename Enum, std::size_t N>
CLI::Option* addChoice(CLI::App& app, const std::string& flag, Target& target,
                       const NameTable<Enum, N>& names, const std::string& help) {
    std::vector<std::string> words;
    std::string alternatives;
    for (const Named<Enum>& entry : names) {
        words.emplace_back(entry.name);
        alternatives += (alternatives.empty() ? "" : "|") + words.back();
    }
    return app
        .add_option_function<std::string>(
            flag, [&target, names](const std::string& word) { target = *names.find(word); }, help)
        ->check(CLI::IsMember(words).description(""))
        ->type_name(alternatives);
}

}  // namespace gaitlab
