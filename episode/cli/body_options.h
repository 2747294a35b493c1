#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "episode/bodies.h"
#include "humanoid/body_library.h"

namespace gaitlab {

// --body: a built-in body's name or a body file's path. An unknown name is a
// usage mistake at once; a file is read, and refused, where it is used.
inline CLI::Option* addBodyOption(CLI::App& app, std::optional<std::string>& body,
                                  const std::string& help) {
    std::string alternatives;
    for (const std::string& name : builtInBodyNames()) alternatives += name + "|";
    return app.add_option("--body", body, help)
        ->check(CLI::Validator([](std::string& word) { return unknownBodyProblem(word); }, ""))
        ->type_name(alternatives + "FILE.json");
}

// --hidden 16,16: hidden layer sizes in place of the network kind's.
inline CLI::Option* addHiddenOption(CLI::App& app, std::optional<std::vector<int>>& hidden,
                                    const std::string& help) {
    return app
        .add_option_function<std::string>(
            "--hidden", [&hidden](const std::string& text) { hidden = parseHiddenSizes(text); },
            help)
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                try {
                    (void)parseHiddenSizes(text);
                    return "";
                } catch (const std::invalid_argument& error) {
                    // The option's name comes first in CLI11's own message.
                    const std::string message = error.what();
                    return message.substr(message.find(':') + 2);
                }
            },
            ""))
        ->type_name("N,N,...");
}

}  // namespace gaitlab
