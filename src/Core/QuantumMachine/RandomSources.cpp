#include "Core/QuantumMachine/RandomSources.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

constexpr double two_to_minus_64 = 5.421010862427522e-20;
constexpr double largest_below_one = 0x1.fffffffffffffp-1;

std::uint64_t clock_seed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The stream engines by name (map nodes never move, so references stay
// valid) and the fixed seed, both under one lock. Every draw takes the lock
// too, so that threads running programs at once neither tear an engine's
// state nor draw while a seed is being set.
struct StreamRegistry {
    std::mutex mutex;
    std::optional<std::uint64_t> fixed_seed;
    std::map<std::string, std::mt19937_64, std::less<>> engines;

    std::uint64_t current_seed() const { return fixed_seed.value_or(clock_seed()); }
};

StreamRegistry& stream_registry() {
    static StreamRegistry registry;
    return registry;
}

// Standard seed-sequence mixing of the seed's two halves with the stream's
// name: one seed gives every stream a different, repeatable sequence.
void seed_stream(std::mt19937_64& e, std::string_view stream, std::uint64_t seed) {
    std::vector<std::uint32_t> words{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    for (const char c : stream) words.push_back(static_cast<unsigned char>(c));
    std::seed_seq sequence(words.begin(), words.end());
    e.seed(sequence);
}

void reseed_streams(StreamRegistry& registry, std::uint64_t seed) {
    for (auto& [stream, engine] : registry.engines) seed_stream(engine, stream, seed);
}

// The sum of the positive entries, added left to right. Out of line, the sum
// stays in a register; inlined into the sampler it went through memory on
// every entry.
[[gnu::noinline]] double positive_total(const std::vector<double>& probs) {
    double total = 0.0;
    for (const double p : probs) total += p > 0.0 ? p : 0.0;
    return total;
}

}  // namespace

std::mt19937_64& seed_random_engine(std::mt19937_64& e) {
    e.seed(std::mt19937_64::default_seed);
    StreamRegistry& registry = stream_registry();
    const std::lock_guard lock(registry.mutex);
    e.seed(registry.current_seed());
    return e;
}

std::mt19937_64& simulation_engine(std::string_view stream) {
    StreamRegistry& registry = stream_registry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.engines.find(stream);
    if (found != registry.engines.end()) return found->second;
    std::mt19937_64& engine = registry.engines[std::string(stream)];
    seed_stream(engine, stream, registry.current_seed());
    return engine;
}

double uniform_from_bits(std::uint64_t x) {
    return std::min(static_cast<double>(x) * two_to_minus_64, largest_below_one);
}

double uniform_draw(std::mt19937_64& e) {
    std::uint64_t x = 0;
    {
        const std::lock_guard lock(stream_registry().mutex);
        x = e();
    }
    return uniform_from_bits(x);
}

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
    static std::mt19937_64& rng = simulation_engine("shared");
    return rng;
}

double random_generator19937(double a, double b) { return a + (b - a) * uniform_draw(simulation_random_engine()); }

std::vector<std::size_t> sample_outcomes(const std::vector<double>& probs, std::size_t shots) {
    std::vector<std::size_t> outcomes;
    if (shots == 0) return outcomes;
    const double total = positive_total(probs);
    if (!(total > 0.0) || std::isinf(total)) {
        VEXIL3_REPORT_ERROR("sample_outcomes", "no positive finite probability to sample from.");
    }

    std::vector<double> draws(shots);
    {
        // One lock for the whole batch: the shots take consecutive draws.
        std::mt19937_64& e = simulation_random_engine();
        const std::lock_guard lock(stream_registry().mutex);
        for (double& u : draws) u = uniform_from_bits(e()) * total;
    }
    std::sort(draws.begin(), draws.end());

    // Merge the sorted draws with the running sum. u < 1 keeps every draw at or
    // below the final sum; the last positive entry takes any draw that rounding
    // might leave over.
    outcomes.reserve(shots);
    double running = 0.0;
    std::size_t last_positive = 0;
    double next = draws.front();
    for (std::size_t g = 0; g < probs.size(); ++g) {
        const double p = probs[g];
        if (!(p > 0.0)) continue;
        running += p;
        last_positive = g;
        while (next <= running) {
            outcomes.push_back(g);
            if (outcomes.size() == shots) return outcomes;
            next = draws[outcomes.size()];
        }
    }
    outcomes.resize(shots, last_positive);
    return outcomes;
}

void set_simulation_seed(std::uint64_t seed) {
    StreamRegistry& registry = stream_registry();
    const std::lock_guard lock(registry.mutex);
    registry.fixed_seed = seed;
    reseed_streams(registry, seed);
}

void clear_simulation_seed() {
    StreamRegistry& registry = stream_registry();
    const std::lock_guard lock(registry.mutex);
    registry.fixed_seed.reset();
    reseed_streams(registry, clock_seed());
}

}  // namespace Vexil3
