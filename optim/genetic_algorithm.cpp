/*
 * Evolves a population of network weight vectors by elitism, tournament selection and breeding.
 * tell ranks the scored candidates, carries the best over unchanged, fills the other places with
 * children and then replaces the population. Weights are held as doubles while networks work in
 * floats, so they are converted on the way in and out. The network operators draw from `random`
 * and selection draws from `sampler`; a state record carries both along with the population, so a
 * restored run continues both sequences.
 */
#include "optim/genetic_algorithm.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "brain/network_shape.h"
#include "brain/neuralnet.h"
#include "io/record.h"

namespace gaitlab {

namespace {

// Format 1 was a text of hexadecimal floats.
constexpr RecordKind kGeneticStateRecord{"ga-state", 2, "gaitevolve-ga-state"};
constexpr const char* kWhat = "GA state";
// Far beyond any population a run reaches; a larger count is damage.
constexpr std::uint64_t kMaxPopulation = 1 << 20;

struct GeneticState {
    std::uint32_t random = 0;  // the network operators' generator
    SamplerState sampler;
    std::int64_t weights = 0;  // of every member
    Optimizer::Candidates population;
};

template <class Archive>
void fields(Archive& a, GeneticState& s) {
    a.field("network-random", s.random);
    a.field("sampler", s.sampler);
    // Read before the population, because each member's length is checked against it.
    a.field("weights", s.weights, within(1, kMaxWeights));
    a.sequence("population", s.population, between(2, kMaxPopulation), [&](auto& member) {
        a.sequence("member", member, exactly(static_cast<std::uint64_t>(s.weights)), Finite{});
    });
}

std::vector<double> widened(const std::vector<float>& weights) {
    return std::vector<double>(weights.begin(), weights.end());
}

// Rounds to the nearest float. Weights that came through widened return exactly; an initial mean
// given in doubles may lose digits.
std::vector<float> narrowed(const std::vector<double>& weights) {
    return std::vector<float>(weights.begin(), weights.end());
}

// Networks with offspring of their own, from which the operators copy.
NetDefinition breeding(NetDefinition network) {
    network.buildsOffspring = true;
    return network;
}

// Every non-finite fitness ranks after every finite one.
bool better(double a, double b) {
    // Two non-finite values count as equal, which keeps this a strict weak ordering as
    // std::stable_sort requires; a bare a > b would not be one with NaN present. +inf ranks last
    // too.
    if (!std::isfinite(b)) return std::isfinite(a);
    return std::isfinite(a) && a > b;
}

}  // namespace

// `random` takes the low 32 bits of the seed, `sampler` the seed as given.
GeneticAlgorithm::GeneticAlgorithm(const OptimizerSettings& settings)
    : network(settings.network),
      random(static_cast<std::uint32_t>(settings.seed)),
      sampler(settings.seed) {
    // Zero or a negative size selects the default; 1 is refused below.
    const int size = settings.populationSize > 0 ? settings.populationSize : kDefaultPopulation;
    if (size < 2)
        throw std::invalid_argument("the genetic algorithm needs a population of 2 or more");
    const std::size_t count = static_cast<std::size_t>(network.shape.weightCount());
    if (!settings.initialMean.empty() && settings.initialMean.size() != count) {
        throw std::invalid_argument("the initial network has another number of weights");
    }
    for (int i = 0; i < size; ++i) {
        if (settings.initialMean.empty()) {
            // Random networks as the lab draws them.
            NetDefinition drawn = network;
            // Only the drawn weights are kept, so the temporary network needs no offspring.
            drawn.buildsOffspring = false;
            population.push_back(widened(NeuralNet(drawn, random).getWeights()));
        } else if (i == 0) {
            // The first member is the given network itself, not rounded to float.
            population.push_back(settings.initialMean);
        } else {
            // Mutated copies of the given network.
            NeuralNet parent(breeding(network), narrowed(settings.initialMean), random);
            population.push_back(widened(parent.getOffspring()->allWeights()));
        }
    }
}

// The population size comes from the record, not from the settings. The weight count is compared
// before any member is assigned from the record.
GeneticAlgorithm::GeneticAlgorithm(const OptimizerSettings& settings, const std::string& record)
    : network(settings.network) {
    GeneticState state;
    readNestedRecord(record, kGeneticStateRecord, kWhat, state);
    const long long weights = network.shape.weightCount();
    if (state.weights != weights) {
        throw RecordError(std::string(kWhat) + ": its networks have " +
                          std::to_string(state.weights) + " weights, this run's have " +
                          std::to_string(weights));
    }
    random.setState(state.random);
    try {
        sampler = NormalSampler(state.sampler);
    } catch (const std::invalid_argument& error) {
        // Rethrown as RecordError, so a bad sampler state reaches the caller as the same kind of
        // error as other damage to the record.
        throw RecordError(std::string(kWhat) + ": " + error.what());
    }
    population = std::move(state.population);
}

std::string GeneticAlgorithm::stateRecord() const {
    GeneticState state;
    state.random = random.getState();
    state.sampler = sampler.state();
    // front() needs a member to exist; both constructors see to at least two.
    state.weights = static_cast<std::int64_t>(population.front().size());
    state.population = population;
    return nestedRecord(kGeneticStateRecord, state);
}

// Draws with replacement, so a member can meet itself, and on a tie the one drawn first stays. A
// non-finite fitness wins only if every draw is non-finite. Returns an index, not a fitness.
int GeneticAlgorithm::tournament(const std::vector<double>& fitness) {
    int best = static_cast<int>(sampler.below(fitness.size()));
    for (int i = 1; i < kTournamentSize; ++i) {
        const int rival = static_cast<int>(sampler.below(fitness.size()));
        if (better(fitness[rival], fitness[best])) best = rival;
    }
    return best;
}

void GeneticAlgorithm::tell(const Candidates& scored, const std::vector<double>& fitness) {
    if (scored.size() != population.size() || fitness.size() != population.size()) {
        throw std::invalid_argument("tell needs one scored candidate and fitness per member");
    }
    std::vector<int> order(population.size());
    std::iota(order.begin(), order.end(), 0);
    // Fitness 2, NaN, 5 gives the order 2, 0, 1. Being stable, the sort leaves ties in population
    // order, which makes the choice of elite reproducible.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return better(fitness[a], fitness[b]); });

    const NetDefinition parents = breeding(network);
    // Built apart from the population, because `scored` is a reference and may refer to that very
    // population; the parents are read from it until the loop ends.
    Candidates next;
    for (int i = 0; i < eliteCount(); ++i) next.push_back(scored[order[i]]);
    while (next.size() < population.size()) {
        const int a = tournament(fitness);
        NeuralNet parentA(parents, narrowed(scored[a]), random);
        // The order of the draws is part of a run's reproducibility: first parent, then this
        // choice, then a second parent if needed. Changing it gives another run for the same seed.
        if (sampler.uniform() < kCrossoverShare) {
            // May pick the same member as a, which then breeds with itself.
            const int b = tournament(fitness);
            NeuralNet parentB(parents, narrowed(scored[b]), random);
            const BredChildren children = breed(parentA, parentB, random);
            next.push_back(widened(children.childA->allWeights()));
            // With nine of ten places filled, the first child takes the last place and the second
            // is dropped, so the population keeps its size.
            if (next.size() < population.size()) {
                next.push_back(widened(children.childB->allWeights()));
            }
        } else {
            next.push_back(widened(parentA.getOffspring()->allWeights()));
        }
    }
    population = std::move(next);
}

// The standard deviation of each weight across the population, averaged over the weights. Members
// (0, 2) and (2, 2) have deviations 1 and 0, giving 0.5; identical members give 0.
double GeneticAlgorithm::stepSize() const {
    const std::size_t n = population.front().size();
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double mean = 0, square = 0;
        for (const auto& member : population) mean += member[i];
        mean /= population.size();
        for (const auto& member : population) square += (member[i] - mean) * (member[i] - mean);
        spread += std::sqrt(square / population.size());
    }
    return spread / n;
}

}  // namespace gaitlab
