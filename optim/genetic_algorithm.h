#pragma once

#include <string>
#include <vector>

#include "brain/random_source.h"
#include "optim/normal_sampler.h"
#include "optim/optimizer.h"

namespace gaitlab {

// A generational genetic algorithm over whole networks that breeds with the
// network module's own operators: one-point crossover of neurons (breed) and
// the offspring mutation (about one weight in eight stepped by 0.1 within
// [-1, 1]). Each generation keeps its best few unchanged, then fills up with
// children of parents picked by tournaments.
class GeneticAlgorithm : public Optimizer {
  public:
    static constexpr int kDefaultPopulation = 32;
    static constexpr int kTournamentSize = 3;
    static constexpr double kCrossoverShare = 0.7;  // the rest are mutated copies

    explicit GeneticAlgorithm(const OptimizerSettings& settings);
    // From stateRecord(); throws RecordError (a std::invalid_argument) for
    // a damaged state or one of another network.
    GeneticAlgorithm(const OptimizerSettings& settings, const std::string& stateRecord);

    const Candidates& ask() override { return population; }
    void tell(const Candidates& scored, const std::vector<double>& fitness) override;
    double stepSize() const override;
    int populationSize() const override { return static_cast<int>(population.size()); }
    int restarts() const override { return 0; }
    std::string stateRecord() const override;

    int eliteCount() const { return std::max(1, populationSize() / 10); }

  private:
    int tournament(const std::vector<double>& fitness);

    NetDefinition network;
    Candidates population;
    RandomSource random;    // the network operators' draws
    NormalSampler sampler;  // tournaments and the choice of operator
};

}  // namespace gaitlab
