#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gaitlab {

// A bound as a person writes it ("0.1", "3600", "1e-06"): every range
// message, of an option or of a file, writes its bounds so.
std::string writtenNumber(double x);

// How a file's reader words and throws its faults: what names the file
// ("my.json: ", or nothing for a reader whose caller names it), the error
// its callers catch, and whether a value of the wrong type is shown
// ("expected a string, not 5").
struct JsonFaults {
    std::string file;
    std::function<void(const std::string& line)> raise;  // throws
    bool showsWrongValues = false;
};

// A place in a JSON file: its value and the path that names it in messages
// ("joints[3].axes[0].stops"). Every read checks the type and the range
// before anything is built from it, so a hand-edited or damaged file is one
// line, never an exception from the JSON library or a vector of a billion
// elements.
class JsonField {
  public:
    JsonField(const nlohmann::json& value, std::string where, const JsonFaults& faults)
        : value(value), path(std::move(where)), faults(faults) {}

    // Throws the reader's error: "<file>: <where>: <what>".
    [[noreturn]] void fail(const std::string& what) const;

    bool has(const char* key) const { return value.is_object() && value.contains(key); }
    JsonField at(const char* key) const;
    JsonField at(std::size_t index) const;
    const nlohmann::json& json() const { return value; }
    const std::string& where() const { return path; }

    // An array's length, at least `least`.
    std::size_t size(std::size_t least = 0) const;
    // Refuses fields the format does not have, so that a misspelt optional
    // field is not silently left out.
    void only(std::initializer_list<const char*> keys) const;
    void only(const std::vector<std::string>& keys) const;

    std::string text() const;
    bool truth() const;

    // Any finite number; one greater than 0; one rounded to single
    // precision, as lengths and positions are kept.
    double number() const;
    double positive() const;
    float single() const;
    // A whole number from `least` to `most` ("must be from 1 to 10").
    int integer(int least, int most) const;
    // A finite number from `low` to `high` ("3.5 is not a number from 0 to 1").
    double real(double low, double high) const;
    // A whole number from `low` to `high`, as written (never wrapped).
    long long whole(long long low, long long high) const;
    // A whole number from 0 to 2^64 - 1.
    std::uint64_t seed() const;
    // An array of at most `most` finite numbers, its length checked first.
    std::vector<double> reals(std::size_t most) const;
    // An array of at most `most` whole numbers, each from `low` to `high`.
    std::vector<int> wholes(std::size_t most, int low, int high) const;

    template <std::size_t N>
    std::array<double, N> numbers() const {
        expectNumbers(N);
        std::array<double, N> xs{};
        for (std::size_t i = 0; i < N; ++i) xs[i] = at(i).number();
        return xs;
    }
    template <std::size_t N>
    std::array<float, N> singles() const {
        expectNumbers(N);
        std::array<float, N> xs{};
        for (std::size_t i = 0; i < N; ++i) xs[i] = at(i).single();
        return xs;
    }

    // One of a name table's words.
    template <typename Table>
    auto choice(const Table& names) const {
        const std::string name = text();
        if (const auto found = names.find(name)) return *found;
        fail("unknown '" + name + "' (one of " + names.words() + ")");
    }

  private:
    // "expected a string", or with the reader's wrong values shown ", not 5".
    [[noreturn]] void failExpecting(const std::string& what) const;
    void expectNumbers(std::size_t count) const;

    const nlohmann::json& value;
    std::string path;
    const JsonFaults& faults;
};

}  // namespace gaitlab
