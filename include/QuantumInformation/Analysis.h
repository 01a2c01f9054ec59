#pragma once
// Distances and divergences of probability distributions.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vexil3::QuantumInformation {

// Hellinger distance of two discrete distributions keyed by outcome, in
// [0, 1]. Refuses negative values and sums further than 1e-6 from 1; each
// distribution is divided by its sum before use. Outcomes missing from one
// map count as probability 0 there.
template <typename K>
double hellinger_distance(std::unordered_map<K, double> p, std::unordered_map<K, double> q);

// (1 - d^2)^2 for the Hellinger distance d of p and q.
template <typename K>
double hellinger_fidelity(std::unordered_map<K, double> p, std::unordered_map<K, double> q);

// Kullback-Leibler divergence sum p_i ln(p_i / q_i) (natural logarithm): a
// term with p_i = 0 is 0, one with q_i = 0 < p_i makes the sum +inf. Refuses
// negative and NaN values, a q shorter than p, and distributions whose mass
// over the indices of p is not 1 within 1e-6.
double KL_divergence(const std::vector<double>& p, const std::vector<double>& q);

// The divergence of two densities over [x_start, x_end) as a left Riemann
// sum with step dx; where q <= 0 < p the result is +inf. Refuses negative
// values of p, NaN values, a step that is not positive, an infinite range or
// step, more than 10^9 steps and a step too small to move x forward.
double KL_divergence(std::function<double(double)> p, std::function<double(double)> q, double x_start,
                     double x_end, double dx);

// The key types of the two Hellinger templates, compiled once in the library.
#define VEXIL3_HELLINGER_TEMPLATES(PREFIX, K)                                                               \
    PREFIX template double hellinger_distance<K>(std::unordered_map<K, double>, std::unordered_map<K, double>); \
    PREFIX template double hellinger_fidelity<K>(std::unordered_map<K, double>, std::unordered_map<K, double>);
#define VEXIL3_HELLINGER_KEY_TYPES(PREFIX)        \
    VEXIL3_HELLINGER_TEMPLATES(PREFIX, int)       \
    VEXIL3_HELLINGER_TEMPLATES(PREFIX, long)      \
    VEXIL3_HELLINGER_TEMPLATES(PREFIX, long long) \
    VEXIL3_HELLINGER_TEMPLATES(PREFIX, std::string)

VEXIL3_HELLINGER_KEY_TYPES(extern)

}  // namespace Vexil3::QuantumInformation
