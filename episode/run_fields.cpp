#include "episode/run_fields.h"

#include <cmath>
#include <limits>

namespace gaitlab {

namespace {

// The value as the file holds it, cut short: a message stays one line.
std::string shown(const nlohmann::json& value) {
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

}  // namespace

RunField RunField::at(const char* key) const {
    if (!value.is_object()) fail("expected an object");
    const auto found = value.find(key);
    if (found == value.end()) fail(std::string("missing field '") + key + "'");
    return RunField(*found, where.empty() ? key : where + "." + key);
}

std::string RunField::text() const {
    if (!value.is_string()) fail("expected a string, not " + shown(value));
    return value.get<std::string>();
}

bool RunField::truth() const {
    if (!value.is_boolean()) fail("expected true or false, not " + shown(value));
    return value.get<bool>();
}

double RunField::real(double low, double high) const {
    const auto refuse = [&] {
        fail(shown(value) + " is not a number from " + writtenNumber(low) + " to " +
             writtenNumber(high));
    };
    if (!value.is_number()) refuse();
    const double x = value.get<double>();
    if (!std::isfinite(x) || x < low || x > high) refuse();
    return x;
}

long long RunField::whole(long long low, long long high) const {
    const auto refuse = [&] {
        fail(shown(value) + " is not a whole number from " + std::to_string(low) + " to " +
             std::to_string(high));
    };
    if (value.is_number_unsigned()) {
        const std::uint64_t x = value.get<std::uint64_t>();
        if (x > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) refuse();
        if (static_cast<long long>(x) < low || static_cast<long long>(x) > high) refuse();
        return static_cast<long long>(x);
    }
    if (!value.is_number_integer()) refuse();
    const long long x = value.get<long long>();
    if (x < low || x > high) refuse();
    return x;
}

std::uint64_t RunField::seed() const {
    // The parser reads every non-negative whole number below 2^64 as unsigned;
    // a negative one, a fraction or a larger one is not a seed.
    if (!value.is_number_unsigned()) {
        fail(shown(value) + " is not a seed: a whole number from 0 to " +
             std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    return value.get<std::uint64_t>();
}

std::vector<double> RunField::reals(std::size_t most) const {
    if (!value.is_array()) fail("expected an array, not " + shown(value));
    if (value.size() > most) {
        fail(std::to_string(value.size()) + " values where at most " + std::to_string(most) +
             " belong");
    }
    std::vector<double> xs;
    xs.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const nlohmann::json& x = value[i];
        if (!x.is_number() || !std::isfinite(x.get<double>())) {
            fail("value " + std::to_string(i) + " is not a finite number: " + shown(x));
        }
        xs.push_back(x.get<double>());
    }
    return xs;
}

std::vector<int> RunField::wholes(std::size_t most, int low, int high) const {
    if (!value.is_array()) fail("expected an array, not " + shown(value));
    if (value.size() > most) {
        fail(std::to_string(value.size()) + " values where at most " + std::to_string(most) +
             " belong");
    }
    std::vector<int> xs;
    for (std::size_t i = 0; i < value.size(); ++i) {
        xs.push_back(static_cast<int>(
            RunField(value[i], where + "[" + std::to_string(i) + "]").whole(low, high)));
    }
    return xs;
}

}  // namespace gaitlab
