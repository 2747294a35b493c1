#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gaitlab {

// One value of an enum, the word for it and what it means in a --help list.
template <typename Enum>
struct Named {
    Enum value;
    const char* name;
    const char* help = "";
};

// Every value of one enum with its word, in the order --help lists them. The
// module that owns the enum owns its table; command lines, run.json, CSV
// columns and messages all take their words from it, so a word is spelled
// once.
template <typename Enum, std::size_t N>
struct NameTable {
    const char* what;  // the choice as messages name it, e.g. "body"
    std::array<Named<Enum>, N> entries;

    constexpr const char* name(Enum value) const {
        for (const Named<Enum>& entry : entries) {
            if (entry.value == value) return entry.name;
        }
        return "?";  // only a value cast from outside the enum gets here
    }

    constexpr std::optional<Enum> find(std::string_view word) const {
        for (const Named<Enum>& entry : entries) {
            if (word == entry.name) return entry.value;
        }
        return std::nullopt;
    }

    // Throws std::invalid_argument naming the choice and the word.
    Enum parse(std::string_view word) const {
        if (const std::optional<Enum> value = find(word)) return *value;
        throw std::invalid_argument(std::string("unknown ") + what + " '" + std::string(word) +
                                    "'");
    }

    // Every word, as a message lists them: "walk, stand, progress".
    std::string words() const {
        std::string listed;
        for (const Named<Enum>& entry : entries) {
            listed += (listed.empty() ? "" : ", ") + std::string(entry.name);
        }
        return listed;
    }

    constexpr auto begin() const { return entries.begin(); }
    constexpr auto end() const { return entries.end(); }
};

// nameTable<Body>("body", {{Body::Sound, "sound", "..."}, ...}): the count
// comes from the list.
template <typename Enum, std::size_t N>
constexpr NameTable<Enum, N> nameTable(const char* what, const Named<Enum> (&entries)[N]) {
    NameTable<Enum, N> table{what, {}};
    for (std::size_t i = 0; i < N; ++i) table.entries[i] = entries[i];
    return table;
}

}  // namespace gaitlab
