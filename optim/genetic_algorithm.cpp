#include "optim/genetic_algorithm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "brain/neuralnet.h"
#include "optim/cmaes_state_file.h"
#include "io/hex_text.h"

namespace gaitlab {

namespace {

constexpr const char* kStateTag = "gaitevolve-ga-state";
constexpr int kStateVersion = 1;

std::vector<double> widened(const std::vector<float>& weights) {
    return std::vector<double>(weights.begin(), weights.end());
}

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
    if (!std::isfinite(b)) return std::isfinite(a);
    return std::isfinite(a) && a > b;
}

}  // namespace

GeneticAlgorithm::GeneticAlgorithm(const OptimizerSettings& settings)
    : network(settings.network),
      random(static_cast<std::uint32_t>(settings.seed)),
      sampler(settings.seed) {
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
            drawn.buildsOffspring = false;
            population.push_back(widened(NeuralNet(drawn, random).getWeights()));
        } else if (i == 0) {
            population.push_back(settings.initialMean);
        } else {
            // Mutated copies of the given network.
            NeuralNet parent(breeding(network), narrowed(settings.initialMean), random);
            population.push_back(widened(parent.getOffspring()->allWeights()));
        }
    }
}

GeneticAlgorithm::GeneticAlgorithm(const OptimizerSettings& settings, const std::string& text)
    : network(settings.network) {
    const std::size_t end = text.rfind("checksum ");
    if (end == std::string::npos) throw std::invalid_argument("GA state has no checksum");
    std::istringstream tail(text.substr(end + 9));
    std::uint64_t sum = 0;
    if (!(tail >> std::hex >> sum) || sum != fnv1a64(std::string_view(text).substr(0, end))) {
        throw std::invalid_argument("GA state is damaged (checksum mismatch)");
    }
    std::istringstream in(text.substr(0, end));
    std::string tag;
    int version = 0, size = 0;
    std::size_t count = 0;
    std::uint32_t randomState = 0;
    SamplerState samplerState;
    std::string spare;
    in >> tag >> version >> size >> count >> randomState >> samplerState.words[0] >>
        samplerState.words[1] >> samplerState.words[2] >> samplerState.words[3] >>
        samplerState.hasSpare >> spare;
    if (!in || tag != kStateTag || version != kStateVersion || size < 2 ||
        count != static_cast<std::size_t>(network.shape.weightCount())) {
        throw std::invalid_argument("not a GA state for this network");
    }
    samplerState.spare = std::strtod(spare.c_str(), nullptr);
    random.setState(randomState);
    sampler = NormalSampler(samplerState);
    population.assign(size, std::vector<double>(count));
    for (auto& member : population) {
        for (double& weight : member) {
            std::string token;
            if (!(in >> token)) throw std::invalid_argument("GA state ends early");
            weight = std::strtod(token.c_str(), nullptr);
        }
    }
}

std::string GeneticAlgorithm::stateText() const {
    std::ostringstream out;
    const SamplerState& s = sampler.state();
    out << kStateTag << ' ' << kStateVersion << '\n'
        << population.size() << ' ' << population.front().size() << '\n'
        << random.getState() << '\n'
        << s.words[0] << ' ' << s.words[1] << ' ' << s.words[2] << ' ' << s.words[3] << ' '
        << s.hasSpare << ' ' << hexText(s.spare) << '\n';
    for (const auto& member : population) {
        for (std::size_t i = 0; i < member.size(); ++i) out << (i ? " " : "") << hexText(member[i]);
        out << '\n';
    }
    const std::string body = out.str();
    char sum[32];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(fnv1a64(body)));
    return body + "checksum " + sum + "\n";
}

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
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return better(fitness[a], fitness[b]); });

    const NetDefinition parents = breeding(network);
    Candidates next;
    for (int i = 0; i < eliteCount(); ++i) next.push_back(scored[order[i]]);
    while (next.size() < population.size()) {
        const int a = tournament(fitness);
        NeuralNet parentA(parents, narrowed(scored[a]), random);
        if (sampler.uniform() < kCrossoverShare) {
            const int b = tournament(fitness);
            NeuralNet parentB(parents, narrowed(scored[b]), random);
            const BredChildren children = breed(parentA, parentB, random);
            next.push_back(widened(children.childA->allWeights()));
            if (next.size() < population.size()) {
                next.push_back(widened(children.childB->allWeights()));
            }
        } else {
            next.push_back(widened(parentA.getOffspring()->allWeights()));
        }
    }
    population = std::move(next);
}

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
