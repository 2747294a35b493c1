#include "optim/cmaes_state_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <vector>

namespace gaitlab {

namespace {

constexpr std::string_view kMagic = "gaitlab-cmaes-state";
constexpr std::string_view kChecksumKey = "checksum ";

// ---- Writing -------------------------------------------------------------

class TextWriter {
  public:
    explicit TextWriter(std::string& text) : text(text) {}

    void key(std::string_view name) {
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        text += name;
    }
    void integer(long long value) {
        text += ' ';
        text += std::to_string(value);
    }
    void word(std::uint64_t value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
        text += " 0x";
        text.append(buffer, result.ptr);
    }
    void real(double value) {
        text += ' ';
        if (std::isinf(value)) {
            text += value < 0 ? "-inf" : "inf";
            return;
        }
        if (std::signbit(value)) {
            text += '-';
            value = -value;
        }
        char buffer[64];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
        text += "0x";
        text.append(buffer, result.ptr);
    }
    template <class Vector>
    void reals(const Vector& values) {
        for (auto value : values) {
            real(value);
        }
    }
    void newline() { text += '\n'; }

  private:
    std::string& text;
};

const char* reasonName(RestartReason reason) {
    switch (reason) {
        case RestartReason::None:
            return "none";
        case RestartReason::Collapse:
            return "collapse";
        case RestartReason::Stall:
            return "stall";
        case RestartReason::Numerical:
            return "numerical";
    }
    return "none";
}

// ---- Reading -------------------------------------------------------------

[[noreturn]] void fail(const std::string& message) {
    throw CmaesStateError("CMA-ES state file: " + message);
}

std::string quoted(std::string_view token) {
    constexpr std::size_t kShown = 24;  // keeps the message to one short line
    std::string shown(token.substr(0, kShown));
    for (char& c : shown) {
        // A damaged file can hold any byte; the message stays printable.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            c = '?';
        }
    }
    if (token.size() > kShown) {
        shown += "...";
    }
    return "'" + shown + "'";
}

class TokenReader {
  public:
    explicit TokenReader(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && isBlank(text[i])) {
                ++i;
            }
            const std::size_t start = i;
            while (i < text.size() && !isBlank(text[i])) {
                ++i;
            }
            if (i > start) {
                tokens.push_back(text.substr(start, i - start));
            }
        }
    }

    std::size_t remaining() const { return tokens.size() - position; }

    // Before an allocation sized by the file: the file must hold that many
    // values, so a damaged count cannot ask for more memory than the file
    // itself takes.
    void requireValues(long long count, std::string_view field) {
        if (count < 0 || static_cast<unsigned long long>(count) > remaining()) {
            fail(std::string(field) + ": fewer values than its size needs (truncated?)");
        }
    }

    void key(std::string_view name) {
        const std::string_view token = next(name);
        if (token != name) {
            fail("expected '" + std::string(name) + "', found " + quoted(token));
        }
    }

    long long integer(std::string_view field, long long low, long long high) {
        const std::string_view token = next(field);
        long long value = 0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value < low ||
            value > high) {
            fail(std::string(field) + ": " + quoted(token) + " is not an integer from " +
                 std::to_string(low) + " to " + std::to_string(high));
        }
        return value;
    }

    std::string_view name(std::string_view field) { return next(field); }

    std::uint64_t hexWord(std::string_view field) {
        const std::string_view token = next(field);
        std::uint64_t value = 0;
        const bool prefixed = token.size() > 2 && token.substr(0, 2) == "0x";
        const char* first = token.data() + 2;
        const char* last = token.data() + token.size();
        const auto result = prefixed ? std::from_chars(first, last, value, 16)
                                     : std::from_chars_result{first, std::errc::invalid_argument};
        if (result.ec != std::errc() || result.ptr != last) {
            fail(std::string(field) + ": " + quoted(token) + " is not a hexadecimal word");
        }
        return value;
    }

    double real(std::string_view field, bool infinityAllowed = false) {
        const std::string_view token = next(field);
        if (infinityAllowed && token == "inf") {
            return std::numeric_limits<double>::infinity();
        }
        std::string_view digits = token;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative) {
            digits.remove_prefix(1);
        }
        double value = 0.0;
        bool ok = digits.size() > 2 && digits.substr(0, 2) == "0x";
        if (ok) {
            digits.remove_prefix(2);
            // from_chars takes a sign of its own; one sign is enough.
            ok = std::isxdigit(static_cast<unsigned char>(digits[0])) != 0;
        }
        if (ok) {
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                                std::chars_format::hex);
            ok = result.ec == std::errc() && result.ptr == digits.data() + digits.size() &&
                 std::isfinite(value);
        }
        if (!ok) {
            fail(std::string(field) + ": " + quoted(token) + " is not a hexadecimal float");
        }
        return negative ? -value : value;
    }

    void reals(std::string_view field, double* values, long long count) {
        requireValues(count, field);
        for (long long i = 0; i < count; ++i) {
            values[i] = real(field);
        }
    }

  private:
    static bool isBlank(char c) { return c == ' ' || c == '\n'; }

    std::string_view next(std::string_view field) {
        if (position == tokens.size()) {
            fail(std::string(field) + ": the file ends early");
        }
        return tokens[position++];
    }

    std::vector<std::string_view> tokens;
    std::size_t position = 0;
};

RestartReason reasonFromName(std::string_view name) {
    for (RestartReason reason : {RestartReason::None, RestartReason::Collapse, RestartReason::Stall,
                                 RestartReason::Numerical}) {
        if (name == reasonName(reason)) {
            return reason;
        }
    }
    fail("last-restart: unknown reason " + quoted(name));
}

std::string_view checkedBody(std::string_view text) {
    const std::size_t firstLineEnd = text.find('\n');
    const std::string_view firstLine = text.substr(0, firstLineEnd);
    const std::string expected = std::string(kMagic) + " " + std::to_string(kCmaesStateVersion);
    if (firstLine.substr(0, kMagic.size() + 1) != std::string(kMagic) + " ") {
        fail("not a CMA-ES state file");
    }
    if (firstLine != expected) {
        fail("version " + quoted(firstLine.substr(kMagic.size() + 1)) + " is not " +
             std::to_string(kCmaesStateVersion));
    }
    if (text.empty() || text.back() != '\n') {
        fail("truncated: no checksum line at the end");
    }
    const std::size_t lastLineStart = text.rfind('\n', text.size() - 2) + 1;
    const std::string_view lastLine = text.substr(lastLineStart, text.size() - 1 - lastLineStart);
    if (lastLine.substr(0, kChecksumKey.size()) != kChecksumKey) {
        fail("truncated: no checksum line at the end");
    }
    const std::string_view digits = lastLine.substr(kChecksumKey.size());
    std::uint64_t stored = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), stored, 16);
    if (digits.size() != 16 || result.ec != std::errc() ||
        result.ptr != digits.data() + digits.size()) {
        fail("damaged: the checksum line is not 16 hexadecimal digits");
    }
    const std::string_view body = text.substr(0, lastLineStart);
    if (fnv1a64(body) != stored) {
        fail("damaged: the checksum does not match the contents");
    }
    return body.substr(firstLineEnd + 1);
}

template <class Vector>
void readVector(TokenReader& reader, std::string_view field, Vector& vector, long long count) {
    reader.key(field);
    reader.requireValues(count, field);
    vector.resize(count);
    reader.reals(field, vector.data(), count);
}

CmaesSettings readSettings(TokenReader& reader) {
    CmaesSettings s;
    reader.key("dimension");
    s.dimension = static_cast<int>(reader.integer("dimension", 1, kMaxDimension));
    readVector(reader, "initial-mean", s.initialMean, s.dimension);
    reader.key("initial-sigma");
    s.initialSigma = reader.real("initial-sigma");
    reader.key("population-size");
    s.populationSize = static_cast<int>(reader.integer("population-size", 0, kMaxPopulationSize));
    reader.key("seed");
    s.seed = reader.hexWord("seed");
    reader.key("restarts");
    s.restarts = reader.integer("restarts", 0, 1) == 1;
    reader.key("restart-mean");
    s.restartMean = reader.integer("restart-mean", 0, 1) == 0 ? RestartMean::BestEver
                                                              : RestartMean::InitialMean;
    reader.key("collapse-tolerance");
    s.collapseTolerance = reader.real("collapse-tolerance");
    reader.key("stall-generations");
    s.stallGenerations =
        static_cast<int>(reader.integer("stall-generations", 0, std::numeric_limits<int>::max()));
    reader.key("stall-tolerance");
    s.stallTolerance = reader.real("stall-tolerance");
    reader.key("max-condition");
    s.maxCondition = reader.real("max-condition");
    return s;
}

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string cmaesStateText(const CmaesState& state) {
    const CmaesSettings& s = state.settings;
    const int n = s.dimension;
    std::string text;
    TextWriter w(text);
    w.key(kMagic);
    w.integer(kCmaesStateVersion);

    w.key("dimension");
    w.integer(n);
    w.key("initial-mean");
    w.reals(s.initialMean);
    w.key("initial-sigma");
    w.real(s.initialSigma);
    w.key("population-size");
    w.integer(s.populationSize);
    w.key("seed");
    w.word(s.seed);
    w.key("restarts");
    w.integer(s.restarts ? 1 : 0);
    w.key("restart-mean");
    w.integer(s.restartMean == RestartMean::BestEver ? 0 : 1);
    w.key("collapse-tolerance");
    w.real(s.collapseTolerance);
    w.key("stall-generations");
    w.integer(s.stallGenerations);
    w.key("stall-tolerance");
    w.real(s.stallTolerance);
    w.key("max-condition");
    w.real(s.maxCondition);

    w.key("lambda");
    w.integer(state.lambda);
    w.key("generation");
    w.integer(state.generation);
    w.key("evaluations");
    w.integer(state.evaluations);
    w.key("restart-count");
    w.integer(state.restarts);
    w.key("last-restart");
    text += ' ';
    text += reasonName(state.lastRestart);
    w.key("run-generation");
    w.integer(state.runGeneration);
    w.key("eigen-evaluations");
    w.integer(state.eigenEvaluations);

    w.key("sigma");
    w.real(state.sigma);
    w.key("mean");
    w.reals(state.mean);
    w.key("covariance");
    for (int i = 0; i < n; ++i) {
        w.newline();
        for (int j = i; j < n; ++j) {
            w.real(state.covariance(i, j));
        }
    }
    w.key("basis");
    for (int i = 0; i < n; ++i) {
        w.newline();
        w.reals(state.basis.row(i));
    }
    w.key("axis-lengths");
    w.reals(state.axisLengths);
    w.key("path-sigma");
    w.reals(state.pathSigma);
    w.key("path-c");
    w.reals(state.pathC);

    w.key("best-cost");
    w.real(state.bestCost);
    w.key("best-solution");
    w.integer(static_cast<long long>(state.bestSolution.size()));
    w.reals(state.bestSolution);
    w.key("stall-best");
    w.real(state.stallBest);
    w.key("stall-generation");
    w.integer(state.stallGeneration);

    w.key("sampler");
    for (std::uint64_t word : state.sampler.words) {
        w.word(word);
    }
    w.integer(state.sampler.hasSpare ? 1 : 0);
    w.real(state.sampler.spare);

    w.key("pending");
    w.integer(static_cast<long long>(state.pending.size()));
    for (const std::vector<double>& candidate : state.pending) {
        w.newline();
        w.reals(candidate);
    }
    w.newline();

    char checksum[64];
    std::snprintf(checksum, sizeof checksum, "%s%016llx\n", std::string(kChecksumKey).c_str(),
                  static_cast<unsigned long long>(fnv1a64(text)));
    text += checksum;
    return text;
}

void writeCmaesState(std::ostream& out, const CmaesState& state) {
    const std::string text = cmaesStateText(state);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        throw CmaesStateError("CMA-ES state file: could not write the state");
    }
}

CmaesState readCmaesState(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        fail("could not read the stream");
    }
    return parseCmaesState(text);
}

CmaesState parseCmaesState(std::string_view text) {
    TokenReader reader(checkedBody(text));
    CmaesState state;
    state.settings = readSettings(reader);
    const int n = state.settings.dimension;
    const long long maxCount = std::numeric_limits<long long>::max();

    reader.key("lambda");
    state.lambda = static_cast<int>(reader.integer("lambda", 2, kMaxPopulationSize));
    reader.key("generation");
    state.generation = reader.integer("generation", 0, maxCount);
    reader.key("evaluations");
    state.evaluations = reader.integer("evaluations", 0, maxCount);
    reader.key("restart-count");
    state.restarts =
        static_cast<int>(reader.integer("restart-count", 0, std::numeric_limits<int>::max()));
    reader.key("last-restart");
    state.lastRestart = reasonFromName(reader.name("last-restart"));
    reader.key("run-generation");
    state.runGeneration = reader.integer("run-generation", 0, maxCount);
    reader.key("eigen-evaluations");
    state.eigenEvaluations = reader.integer("eigen-evaluations", 0, maxCount);

    reader.key("sigma");
    state.sigma = reader.real("sigma");
    readVector(reader, "mean", state.mean, n);
    reader.key("covariance");
    reader.requireValues(static_cast<long long>(n) * (n + 1) / 2, "covariance");
    state.covariance.resize(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            state.covariance(i, j) = reader.real("covariance");
            state.covariance(j, i) = state.covariance(i, j);
        }
    }
    reader.key("basis");
    reader.requireValues(static_cast<long long>(n) * n, "basis");
    state.basis.resize(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            state.basis(i, j) = reader.real("basis");
        }
    }
    readVector(reader, "axis-lengths", state.axisLengths, n);
    readVector(reader, "path-sigma", state.pathSigma, n);
    readVector(reader, "path-c", state.pathC, n);

    reader.key("best-cost");
    state.bestCost = reader.real("best-cost", true);
    reader.key("best-solution");
    const long long bestSize = reader.integer("best-solution", 0, n);
    reader.requireValues(bestSize, "best-solution");
    state.bestSolution.resize(bestSize);
    reader.reals("best-solution", state.bestSolution.data(), bestSize);
    reader.key("stall-best");
    state.stallBest = reader.real("stall-best", true);
    reader.key("stall-generation");
    state.stallGeneration = reader.integer("stall-generation", 0, maxCount);

    reader.key("sampler");
    for (std::uint64_t& word : state.sampler.words) {
        word = reader.hexWord("sampler");
    }
    state.sampler.hasSpare = reader.integer("sampler", 0, 1) == 1;
    state.sampler.spare = reader.real("sampler");

    reader.key("pending");
    const long long pendingCount = reader.integer("pending", 0, kMaxPopulationSize);
    reader.requireValues(pendingCount * n, "pending");
    state.pending.resize(pendingCount);
    for (std::vector<double>& candidate : state.pending) {
        candidate.resize(n);
        reader.reals("pending", candidate.data(), n);
    }
    if (reader.remaining() != 0) {
        fail("unexpected values after the last field");
    }

    try {
        validateCmaesState(state);
    } catch (const std::invalid_argument& error) {
        // "CMA-ES state: ..." or "CMA-ES settings: ..." follows our own prefix.
        std::string message = error.what();
        const std::string_view redundant = "CMA-ES ";
        if (message.compare(0, redundant.size(), redundant) == 0) {
            message.erase(0, redundant.size());
        }
        fail(message);
    }
    return state;
}

}  // namespace gaitlab
