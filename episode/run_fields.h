#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "names/written_number.h"

namespace gaitlab {

// A run.json that is not a run's: one line naming the field
// ("settings.seconds: -1 is not a number from 0.1 to 3600").
class RunFileError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// A place in run.json: its value and the path that names it in messages.
// Every read checks the type and the range before anything is built from
// it, so a hand-edited or damaged file is one line, never an exception
// from the JSON library or a vector of a billion elements.
class RunField {
  public:
    RunField(const nlohmann::json& value, std::string where)
        : value(value), where(std::move(where)) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw RunFileError((where.empty() ? std::string() : where + ": ") + what);
    }

    bool has(const char* key) const { return value.is_object() && value.contains(key); }
    RunField at(const char* key) const;
    const nlohmann::json& json() const { return value; }

    std::string text() const;
    bool truth() const;
    // A finite number from `low` to `high`.
    double real(double low, double high) const;
    // A whole number from `low` to `high`, as written (never wrapped).
    long long whole(long long low, long long high) const;
    // A whole number from 0 to 2^64 - 1.
    std::uint64_t seed() const;
    // An array of at most `most` finite numbers, its length checked first.
    std::vector<double> reals(std::size_t most) const;
    // An array of at most `most` whole numbers, each from `low` to `high`.
    std::vector<int> wholes(std::size_t most, int low, int high) const;

    // One of a name table's words.
    template <typename Table>
    auto choice(const Table& names) const {
        const std::string name = text();
        if (const auto found = names.find(name)) return *found;
        fail("unknown '" + name + "' (one of " + names.words() + ")");
    }

  private:
    const nlohmann::json& value;
    std::string where;
};

}  // namespace gaitlab
