#include "Core/QuantumMachine/RandomSources.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

std::atomic<bool> has_fixed_seed{false};
std::atomic<std::uint64_t> fixed_seed{0};

constexpr double two_to_minus_64 = 5.421010862427522e-20;
constexpr double largest_below_one = 0x1.fffffffffffffp-1;

}  // namespace

std::mt19937_64& seed_random_engine(std::mt19937_64& e) {
    e.seed(std::mt19937_64::default_seed);
    if (has_fixed_seed.load()) {
        e.seed(fixed_seed.load());
    } else {
        e.seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    }
    return e;
}

double uniform_from_bits(std::uint64_t x) {
    return std::min(static_cast<double>(x) * two_to_minus_64, largest_below_one);
}

double uniform_draw(std::mt19937_64& e) { return uniform_from_bits(e()); }

std::size_t sample_discrete_index(std::mt19937_64& e, const std::vector<double>& weights) {
    std::vector<double> cuts;
    if (weights.size() >= 2) {
        double sum = 0.0;
        for (const double w : weights) sum += w;
        cuts.reserve(weights.size() - 1);
        double running = 0.0;
        for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
            running += weights[i] / sum;
            cuts.push_back(running);
        }
    }
    const double u = uniform_draw(e);
    // NaN cut points (all weights zero) never compare greater than u.
    const auto first_above = std::find_if(cuts.begin(), cuts.end(), [u](double cut) { return u < cut; });
    return static_cast<std::size_t>(first_above - cuts.begin());
}

std::mt19937_64& simulation_random_engine() {
    static std::mt19937_64 rng = [] {
        std::mt19937_64 e;
        seed_random_engine(e);
        return e;
    }();
    return rng;
}

double random_generator19937(double a, double b) { return a + (b - a) * uniform_draw(simulation_random_engine()); }

std::vector<std::size_t> sample_outcomes(const std::vector<double>& probs, std::size_t shots) {
    std::vector<std::size_t> outcomes;
    if (shots == 0) return outcomes;
    double total = 0.0;
    for (const double p : probs) total += p > 0.0 ? p : 0.0;
    if (!(total > 0.0) || std::isinf(total)) {
        VEXIL3_REPORT_ERROR("sample_outcomes", "no positive finite probability to sample from.");
    }

    std::vector<double> draws(shots);
    for (double& u : draws) u = random_generator19937(0.0, 1.0) * total;
    std::sort(draws.begin(), draws.end());

    // Merge the sorted draws with the running sum. u < 1 keeps every draw at or
    // below the final sum; the last positive entry takes any draw that rounding
    // might leave over.
    outcomes.reserve(shots);
    double running = 0.0;
    std::size_t last_positive = 0;
    for (std::size_t g = 0; g < probs.size() && outcomes.size() < shots; ++g) {
        if (!(probs[g] > 0.0)) continue;
        running += probs[g];
        last_positive = g;
        while (outcomes.size() < shots && draws[outcomes.size()] <= running) outcomes.push_back(g);
    }
    outcomes.resize(shots, last_positive);
    return outcomes;
}

void set_simulation_seed(std::uint64_t seed) {
    fixed_seed.store(seed);
    has_fixed_seed.store(true);
    seed_random_engine(simulation_random_engine());
}

void clear_simulation_seed() { has_fixed_seed.store(false); }

}  // namespace Vexil3
