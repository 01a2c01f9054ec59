/*
 * Compares probability distributions: the Hellinger distance and fidelity of two keyed maps, and
 * the Kullback–Leibler divergence of two value lists or of two density functions sampled on a
 * grid. Every failed check throws std::runtime_error with a formatted message. The Hellinger path
 * checks and normalises its own copies of the maps. Both divergences check each value as they add
 * it, and kl_term gives both the same per-point p ln(p/q) term.
 */
#include "QuantumInformation/Analysis.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace Vexil3::QuantumInformation {

namespace {

// Allowed distance of a probability sum from 1.
constexpr double kSumTolerance = 1e-6;
// Dividing by sqrt(2) scales the Hellinger sum, which is at most 2 for two normalised
// distributions, into [0, 1].
constexpr double kSqrt2 = 1.4142135623730951;
// The most steps of dx the continuous divergence takes.
constexpr double kMaxKLSteps = 1e9;

// Indexed by the side argument of normalise_checked: 0 for p, 1 for q.
const char* const kHellingerNegative[] = {
    "\nError: \t<Code Pos> Analysis hellinger_distance\n\t<Requestment>Probability vals should be no negative.\n"
    "\t<Problem> Here be negative numbers in the first input probability distribution.\n",
    "\nError: \t<Code Pos> Analysis hellinger_distance\n\t<Requestment>Probability vals should be no negative.\n"
    "\t<Problem> Here be negative numbers in the second input probability distribution.\n",
};
const char* const kHellingerSum[] = {
    "Error:\n\t<Code Pos> Analysis hellinger_distance\n\t<Request> Probability values'sum should be 1\n"
    "\t<Problem> Here, the probability values'sum of p is not 1 using +- 1e-6 as tolerance \n",
    "\nError:\n\t<Code Pos> Analysis hellinger_distance\n\t<Request> Probability values'sum should be 1\n"
    "\t<Problem> Here, the probability values'sum of q is not 1 using +- 1e-6 as tolerance \n",
};

// A sum counts as 1 within the tolerance; NaN never does.
bool sums_to_one(double sum) {
    // For example, a sum of 0.9999995 passes and 0.999998 fails.
    return std::abs(sum - 1) <= kSumTolerance;
}

constexpr const char* kKLHead = "Error:\n\t<Code Pos> Analysis KL_divergence\n";

[[noreturn]] void throw_kl_error(const std::string& request, const std::string& problem) {
    throw std::runtime_error(fmt::format("{}\t<Request> {}\n\t<Problem> {}\n", kKLHead, request, problem));
}

void check_kl_sum(double sum, char name) {
    if (!sums_to_one(sum))
        throw_kl_error("Probability values'sum should be 1",
                       fmt::format("Here, the probability values'sum of {} is not 1 using +- 1e-6 as tolerance ", name));
}

// NaN is tested first because NaN < 0 is false, so the negative test alone would let it through.
void check_kl_value(double value, size_t index, char name) {
    if (std::isnan(value))
        throw_kl_error("Probability values should be numbers",
                       fmt::format("Here, the {}th probability value of {} is NaN", index, name));
    if (value < 0)
        throw_kl_error("Probability values should not be negative",
                       fmt::format("Here, the {}th probability value of {} is negative", index, name));
}

// p ln(p / q): 0 where p is 0, +inf where only q is 0.
double kl_term(double p, double q) {
    if (p == 0) return 0;
    if (q == 0) return std::numeric_limits<double>::infinity();
    // For example, p = 0.5 and q = 0.25 give 0.5 ln 2 ≈ 0.347; a p below its q gives a negative
    // term.
    return p * std::log(p / q);
}

// Checks one distribution (`side` 0 for p, 1 for q) and divides it by its sum.
template <typename K>
void normalise_checked(std::unordered_map<K, double>& distribution, int side) {
    double sum = 0;
    for (const auto& [key, value] : distribution) {
        // A NaN value passes this test, but it makes the sum NaN, which then fails sums_to_one.
        if (value < 0) throw std::runtime_error(kHellingerNegative[side]);
        sum += value;
    }
    if (!sums_to_one(sum)) throw std::runtime_error(kHellingerSum[side]);
    // Here the sum lies within 1e-6 of 1, so it is never zero, and the division only removes that
    // small drift.
    for (auto& [key, value] : distribution) value /= sum;
}

}  // namespace

// Both maps are taken by value, so they can be normalised and erased freely. A key in both maps
// adds (sqrt p - sqrt q)^2 and is erased from q. A key only in p adds p, and a key left in q adds
// q, which is the same term with the missing side 0. For example, p = {a: 1} and q = {b: 1} give
// acc = 2 and distance 1; equal maps give 0.
template <typename K>
double hellinger_distance(std::unordered_map<K, double> p, std::unordered_map<K, double> q) {
    normalise_checked(p, 0);
    normalise_checked(q, 1);
    double acc = 0;
    for (const auto& [key, p_value] : p) {
        const auto found = q.find(key);
        if (found == q.end()) {
            acc += p_value;
            continue;
        }
        const double difference = std::sqrt(p_value) - std::sqrt(found->second);
        acc += difference * difference;
        q.erase(found);
    }
    for (const auto& [key, q_value] : q) acc += q_value;
    return std::sqrt(acc) / kSqrt2;
}

// For normalised maps d^2 = 1 - sum sqrt(p q), so 1 - d^2 is that overlap sum and the fidelity is
// its square: d = 0 gives 1, and d = 1 gives 0.
template <typename K>
double hellinger_fidelity(std::unordered_map<K, double> p, std::unordered_map<K, double> q) {
    const double d = hellinger_distance(std::move(p), std::move(q));
    return (1 - d * d) * (1 - d * d);
}

double KL_divergence(const std::vector<double>& p, const std::vector<double>& q) {
    // q may be longer than p; its extra entries are neither checked nor summed, so sum_q covers
    // only the first p.size() values.
    if (q.size() < p.size())
        throw_kl_error("q should hold a probability value for every value of p",
                       fmt::format("Here, q holds {} values and p holds {}", q.size(), p.size()));
    double acc = 0;
    double sum_p = 0;
    double sum_q = 0;
    // Per-value errors are raised in index order; the sums are checked only after the loop, so an
    // empty p fails the sum check. For example, p = {0.5, 0.5} and q = {0.25, 0.75} give 0.347 -
    // 0.203 ≈ 0.144. A zero q[i] under a positive p[i] makes the result +inf.
    for (size_t i = 0; i < p.size(); ++i) {
        check_kl_value(p[i], i, 'p');
        check_kl_value(q[i], i, 'q');
        sum_p += p[i];
        sum_q += q[i];
        acc += kl_term(p[i], q[i]);
    }
    check_kl_sum(sum_p, 'p');
    check_kl_sum(sum_q, 'q');
    return acc;
}

double KL_divergence(std::function<double(double)> p, std::function<double(double)> q, double x_start,
                     double x_end, double dx) {
    // Written as !(dx > 0) so that NaN fails along with zero and negative steps.
    if (!(dx > 0)) throw_kl_error("The step dx should be positive", fmt::format("Here, dx is {}", dx));
    if (!std::isfinite(x_start) || !std::isfinite(x_end) || !std::isfinite(dx))
        throw_kl_error("The range and the step should be finite",
                       fmt::format("Here, the range is [{}, {}) and dx is {}", x_start, x_end, dx));
    // An empty or reversed range gives 0 steps and a result of 0. For example, [0, 1) with dx =
    // 0.3 gives ceil(3.33) = 4 steps, at x = 0, 0.3, 0.6 and 0.9.
    const double steps = x_end > x_start ? std::ceil((x_end - x_start) / dx) : 0.0;
    // The negated test also rejects an infinite count, which x_end - x_start can reach for finite
    // bounds of opposite sign near the double limit.
    if (!(steps <= kMaxKLSteps))
        throw_kl_error(fmt::format("The range should hold at most {} steps of dx", kMaxKLSteps),
                       fmt::format("Here, it holds {:.3g} steps", steps));
    double acc = 0;
    // x is computed from the step count, so rounding never stalls it.
    for (std::uint64_t k = 0;; ++k) {
        const double x = x_start + static_cast<double>(k) * dx;
        if (!(x < x_end)) break;
        // When dx is too small against x, x + dx rounds back to x and the sample would have no
        // width, so the run stops with an error.
        if (!(x + dx > x))
            throw_kl_error("The step dx should move x forward",
                           fmt::format("Here, x + dx == x at x = {} with dx = {}", x, dx));
        const double v = p(x);
        // p's sign is checked before q is called; a NaN from either is caught only after both are
        // evaluated.
        if (v < 0)
            throw_kl_error("Probability values should not be negative",
                           "Here, generate a negative probability value by probability density function p ");
        const double w = q(x);
        if (std::isnan(v) || std::isnan(w))
            throw_kl_error("Probability values should be numbers", fmt::format("Here, p or q is NaN at x = {}", x));
        // A negative q counts as 0, so with a positive p the term, and the result, become +inf.
        // Each term is weighted by dx, giving a left Riemann sum.
        acc += kl_term(v, w < 0 ? 0.0 : w) * dx;
    }
    return acc;
}

VEXIL3_HELLINGER_KEY_TYPES()

}  // namespace Vexil3::QuantumInformation
