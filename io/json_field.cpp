/*
 * Turns parsed JSON into checked C++ values, with one-line errors that say where in the document a
 * value went wrong. Callers step down from a field with the two forms of at, which extend the path
 * as they go, then read the value with a typed getter that checks its kind and, where limits
 * apply, its range. A failed check ends in fail, which builds the line and throws, so code after a
 * check can rely on it having passed.
 */
#include "io/json_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace gaitlab {

// Ten significant digits without trailing zeros: 0.5 is written "0.5" and 1e12 "1e+12".
std::string writtenNumber(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", x);
    return text;
}

namespace {

// The value as the file holds it, cut short: a message stays one line.
std::string shown(const nlohmann::json& value) {
    std::string text = value.dump();
    // The cut text is exactly 40 characters, 37 kept and three dots; a text of 40 stays whole.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

}  // namespace

void JsonField::fail(const std::string& what) const {
    // The file prefix is joined on as it is, so it must bring its own separator; at the root the
    // path is empty and its colon is dropped.
    const std::string line = faults.file + (path.empty() ? std::string() : path + ": ") + what;
    // A raise hook can throw an exception type of its own. If it is unset or returns, the throw
    // below still keeps fail from returning, which at needs before it dereferences the found
    // entry.
    if (faults.raise) faults.raise(line);
    throw std::invalid_argument(line);
}

void JsonField::failExpecting(const std::string& what) const {
    fail("expected " + what + (faults.showsWrongValues ? ", not " + shown(value) : ""));
}

JsonField JsonField::at(const char* key) const {
    if (!value.is_object()) fail("expected an object");
    const auto found = value.find(key);
    if (found == value.end()) fail(std::string("missing field '") + key + "'");
    // Key "mass" under path "body" gives "body.mass"; at the root it is just "mass".
    return JsonField(*found, path.empty() ? key : path + "." + key, faults);
}

// Checks neither kind nor bounds: the caller must know that this is an array longer than index,
// for example from size.
JsonField JsonField::at(std::size_t index) const {
    return JsonField(value[index], path + "[" + std::to_string(index) + "]", faults);
}

std::size_t JsonField::size(std::size_t least) const {
    if (!value.is_array()) failExpecting("an array");
    if (value.size() < least) {
        fail("expected at least " + std::to_string(least) + " entr" + (least == 1 ? "y" : "ies"));
    }
    return value.size();
}

void JsonField::only(std::initializer_list<const char*> keys) const {
    only(std::vector<std::string>(keys.begin(), keys.end()));
}

void JsonField::only(const std::vector<std::string>& keys) const {
    if (!value.is_object()) failExpecting("an object");
    for (const auto& item : value.items()) {
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
            // Going through at puts the unknown key into the path, so the message points at that
            // field and not at the object around it. Listed keys that are absent are not reported
            // here.
            at(item.key().c_str()).fail("no such field");
        }
    }
}

std::string JsonField::text() const {
    if (!value.is_string()) failExpecting("a string");
    return value.get<std::string>();
}

bool JsonField::truth() const {
    if (!value.is_boolean()) failExpecting("true or false");
    return value.get<bool>();
}

double JsonField::number() const {
    if (!value.is_number()) failExpecting("a number");
    const double x = value.get<double>();
    if (!std::isfinite(x)) fail("expected a finite number");
    return x;
}

double JsonField::positive() const {
    const double x = number();
    if (!(x > 0)) fail("must be greater than 0");
    return x;
}

float JsonField::single() const {
    // A finite double can still be too large here: 1e39 exceeds float's maximum of about 3.4e38. A
    // tiny one such as 1e-60 becomes 0 and passes.
    const float x = static_cast<float>(number());
    if (!std::isfinite(x)) fail("too large for single precision");
    return x;
}

int JsonField::integer(int least, int most) const {
    // The test is on how the number is stored, so 3.0 is refused although its value is whole.
    if (!value.is_number_integer()) failExpecting("a whole number");
    const auto x = value.get<long long>();
    if (x < least || x > most) {
        fail("must be from " + std::to_string(least) + " to " + std::to_string(most));
    }
    return static_cast<int>(x);
}

double JsonField::real(double low, double high) const {
    // Wrong kind and out of range share one message, which quotes the value whatever
    // showsWrongValues says. Both bounds are allowed values.
    const auto refuse = [&] {
        fail(shown(value) + " is not a number from " + writtenNumber(low) + " to " +
             writtenNumber(high));
    };
    if (!value.is_number()) refuse();
    const double x = value.get<double>();
    if (!std::isfinite(x) || x < low || x > high) refuse();
    return x;
}

long long JsonField::whole(long long low, long long high) const {
    const auto refuse = [&] {
        fail(shown(value) + " is not a whole number from " + std::to_string(low) + " to " +
             std::to_string(high));
    };
    // Unsigned values are compared with the long long maximum before the cast, since 2^63 would
    // otherwise turn negative and could slip under high.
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

std::uint64_t JsonField::seed() const {
    // The parser reads every non-negative whole number below 2^64 as unsigned;
    // a negative one, a fraction or a larger one is not a seed.
    if (!value.is_number_unsigned()) {
        fail(shown(value) + " is not a seed: a whole number from 0 to " +
             std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    return value.get<std::uint64_t>();
}

std::vector<double> JsonField::reals(std::size_t most) const {
    if (!value.is_array()) failExpecting("an array");
    if (value.size() > most) {
        fail(std::to_string(value.size()) + " values where at most " + std::to_string(most) +
             " belong");
    }
    std::vector<double> xs;
    xs.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const nlohmann::json& x = value[i];
        // The kind is tested first because get<double> throws on a string or null.
        if (!x.is_number() || !std::isfinite(x.get<double>())) {
            fail("value " + std::to_string(i) + " is not a finite number: " + shown(x));
        }
        xs.push_back(x.get<double>());
    }
    return xs;
}

std::vector<int> JsonField::wholes(std::size_t most, int low, int high) const {
    if (!value.is_array()) failExpecting("an array");
    if (value.size() > most) {
        fail(std::to_string(value.size()) + " values where at most " + std::to_string(most) +
             " belong");
    }
    std::vector<int> xs;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Reading through at makes a bad entry report its own path, such as "steps[2]". The bounds
        // are ints, so the cast loses nothing.
        xs.push_back(static_cast<int>(at(i).whole(low, high)));
    }
    return xs;
}

// The length must match exactly: for a count of 3, arrays of 2 or 4 fail. The entries are not
// looked at.
void JsonField::expectNumbers(std::size_t count) const {
    if (!value.is_array() || value.size() != count) {
        failExpecting("an array of " + std::to_string(count) + " numbers");
    }
}

}  // namespace gaitlab
