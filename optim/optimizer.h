#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brain/net_definition.h"
#include "names/name_table.h"

namespace gaitlab {

enum class Algorithm { Cmaes, Genetic };
inline constexpr auto kAlgorithmNames = nameTable<Algorithm>(
    "algo", {{Algorithm::Cmaes, "cmaes", "CMA-ES with IPOP restarts"},
             {Algorithm::Genetic, "ga",
              "genetic algorithm on the network's breed and offspring operators"}});

struct OptimizerSettings {
    Algorithm algorithm = Algorithm::Cmaes;
    NetDefinition network;   // the shape evolved; the genetic operators need all of it
    int populationSize = 0;  // 0: CMA-ES's 4 + floor(3 ln n); the genetic algorithm's 32
    double initialSigma = 0.3;
    std::vector<double> initialMean;  // empty: all zeros (CMA-ES) or random networks (GA)
    std::uint64_t seed = 1;
    // CMA-ES: IPOP restarts when the search collapses or stalls.
    bool restarts = true;
};

// An ask/tell optimiser that maximises fitness. Its whole state is a record
// (io/record.h) that reads back bit for bit, so a run resumes exactly where
// it stopped.
class Optimizer {
  public:
    using Candidates = std::vector<std::vector<double>>;

    virtual ~Optimizer() = default;

    // The generation's candidates; asking again before telling gives the same.
    virtual const Candidates& ask() = 0;
    // The candidates as they were scored (rounded as the network file keeps
    // them) and one fitness each, higher is better; a non-finite fitness
    // ranks last.
    virtual void tell(const Candidates& scored, const std::vector<double>& fitness) = 0;

    // CMA-ES's sigma; for the genetic algorithm the weights' spread across the
    // population (the mean of each weight's standard deviation).
    virtual double stepSize() const = 0;
    virtual int populationSize() const = 0;
    virtual int restarts() const = 0;
    // Unframed, for the checkpoint that holds it.
    virtual std::string stateRecord() const = 0;
};

// Throws std::invalid_argument for settings no run can start from.
std::unique_ptr<Optimizer> makeOptimizer(const OptimizerSettings& settings);
// Throws std::invalid_argument (with a one-line message) for a damaged state
// or one of another algorithm or network.
std::unique_ptr<Optimizer> restoreOptimizer(const OptimizerSettings& settings,
                                            const std::string& stateRecord);

}  // namespace gaitlab
