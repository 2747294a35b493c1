/*
 * Converts a CmaesState to a record and back. A single fields template per type serves both
 * directions, so the same calls, in the same order, describe what is written and what is read. The
 * public functions wrap this either framed, for a file of its own, or nested, for use inside
 * another record. Both parsing paths end in validated, which refuses values that can be read one
 * by one but do not fit together.
 */
#include "optim/cmaes_state_file.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace gaitlab {

template <class Archive>
void fields(Archive& a, CmaesSettings& s) {
    // Comes before the mean, whose expected length is taken from the dimension just read.
    a.field("dimension", s.dimension, within(1, kMaxDimension));
    a.sequence("initial-mean", s.initialMean, exactly(s.dimension));
    a.field("initial-sigma", s.initialSigma);
    a.field("population-size", s.populationSize, within(0, kMaxPopulationSize));
    a.field("seed", s.seed);
    a.field("restarts", s.restarts);
    a.choice("restart-mean", s.restartMean, RestartMean::InitialMean);
    a.field("collapse-tolerance", s.collapseTolerance);
    a.field("stall-generations", s.stallGenerations, atLeast(0));
    a.field("stall-tolerance", s.stallTolerance);
    a.field("max-condition", s.maxCondition);
}

namespace {

// Reads an n by n matrix's count, or writes the matrix's own: a writer
// takes any state, the reader refuses one whose sizes disagree.
template <class Archive>
void squareCount(Archive& a, const char* name, Eigen::MatrixXd& m, int n, std::uint64_t count) {
    if constexpr (Archive::kReading) {
        a.length(name, count, exactly(count), sizeof(double));
        m.resize(n, n);
    } else {
        if (m.rows() != m.cols()) throw RecordError(std::string(name) + " is not square");
        a.length(name, count, exactly(count), sizeof(double));
    }
}

// C is kept exactly symmetric, so its upper triangle holds all of it: column
// by column, each a block of Eigen's column-major storage.
template <class Archive>
void upperTriangle(Archive& a, const char* name, Eigen::MatrixXd& m, int n) {
    // A matrix being read has no size yet, so n decides; one being written is measured itself.
    const std::uint64_t size = Archive::kReading ? n : m.cols();
    squareCount(a, name, m, n, size * (size + 1) / 2);
    // Column j starts at j * size and holds j + 1 values down to the diagonal. For n = 3 the
    // blocks start at 0, 3 and 6 with 1, 2 and 3 values, the 6 announced in the count.
    for (std::uint64_t j = 0; j < size; ++j) a.block(name, m.data() + j * size, j + 1);
    if constexpr (Archive::kReading) {
        for (int j = 0; j < n; ++j) {
            // resize leaves the entries below the diagonal unset, so each is copied from its
            // mirror image. This also gives the exact symmetry validateCmaesState asks for.
            for (int i = 0; i < j; ++i) m(j, i) = m(i, j);
        }
    }
}

// The eigenvectors form no symmetric matrix, so all n * n values are stored.
template <class Archive>
void square(Archive& a, const char* name, Eigen::MatrixXd& m, int n) {
    const std::uint64_t size = Archive::kReading ? n : m.cols();
    squareCount(a, name, m, n, size * size);
    a.block(name, m.data(), size * size);
}

}  // namespace

template <class Archive>
void fields(Archive& a, CmaesState& state) {
    a.field("settings", state.settings);
    // Taken only after the settings field: on reading, the dimension is still 0 before it.
    const int n = state.settings.dimension;
    a.field("lambda", state.lambda, within(2, kMaxPopulationSize));
    a.field("generation", state.generation, atLeast(0));
    a.field("evaluations", state.evaluations, atLeast(0));
    a.field("restart-count", state.restarts, atLeast(0));
    a.choice("last-restart", state.lastRestart, RestartReason::Numerical);
    a.field("run-generation", state.runGeneration, atLeast(0));
    a.field("eigen-evaluations", state.eigenEvaluations, atLeast(0));

    a.field("sigma", state.sigma);
    a.sequence("mean", state.mean, exactly(n));
    upperTriangle(a, "covariance", state.covariance, n);
    square(a, "basis", state.basis, n);
    a.sequence("axis-lengths", state.axisLengths, exactly(n));
    a.sequence("path-sigma", state.pathSigma, exactly(n));
    a.sequence("path-c", state.pathC, exactly(n));

    a.field("best-cost", state.bestCost);
    // Empty is valid while no finite cost has been scored. A length between 0 and n passes here
    // and is refused by validateCmaesState.
    a.sequence("best-solution", state.bestSolution, atMost(n));
    a.field("stall-best", state.stallBest);
    a.field("stall-generation", state.stallGeneration, atLeast(0));

    a.field("sampler", state.sampler);
    // The count is only bounded here; that it is zero or lambda is checked by validateCmaesState.
    a.sequence("pending", state.pending, atMost(kMaxPopulationSize),
               [&](auto& candidate) { a.sequence("pending", candidate, exactly(n)); });
}

namespace {

constexpr const char* kFileWhat = "CMA-ES state file";
constexpr const char* kNestedWhat = "CMA-ES state";

// A record can hold a state no run could be in; it is refused as the
// record's own fault, in one line.
CmaesState validated(CmaesState state, const char* what) {
    try {
        validateCmaesState(state);
    } catch (const std::invalid_argument& error) {
        // "CMA-ES state: ..." or "CMA-ES settings: ..." follows our own prefix.
        std::string message = error.what();
        // "CMA-ES settings: initial mean is not finite" ends up as "CMA-ES state file: settings:
        // initial mean is not finite".
        const std::string_view redundant = "CMA-ES ";
        if (message.compare(0, redundant.size(), redundant) == 0) {
            message.erase(0, redundant.size());
        }
        throw RecordError(std::string(what) + ": " + message);
    }
    return state;
}

}  // namespace

std::string cmaesStateRecord(const CmaesState& state) {
    return framedRecord(kCmaesStateRecord, state);
}

std::string nestedCmaesState(const CmaesState& state) {
    return nestedRecord(kCmaesStateRecord, state);
}

void writeCmaesState(std::ostream& out, const CmaesState& state) {
    const std::string bytes = cmaesStateRecord(state);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings a failure of buffered output into the stream's state, where the test
    // below sees it.
    out.flush();
    if (!out) {
        throw RecordError(std::string(kFileWhat) + ": could not write the state");
    }
}

CmaesState readCmaesState(std::istream& in) {
    // These iterators read unformatted bytes, so values that look like whitespace are kept. The
    // braces keep the line from being parsed as a function declaration.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw RecordError(std::string(kFileWhat) + ": could not read the stream");
    }
    return parseCmaesState(bytes);
}

// Reads into a local state, so an exception halfway leaves the caller without a half-filled one.
CmaesState parseCmaesState(std::string_view bytes) {
    CmaesState state;
    readFramedRecord(bytes, kCmaesStateRecord, kFileWhat, state);
    return validated(std::move(state), kFileWhat);
}

// The counterpart of nestedCmaesState, with the same validation as for a file; restoreOptimizer
// resumes from it.
CmaesState parseNestedCmaesState(std::string_view bytes) {
    CmaesState state;
    readNestedRecord(bytes, kCmaesStateRecord, kNestedWhat, state);
    return validated(std::move(state), kNestedWhat);
}

}  // namespace gaitlab
