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

// Kullback-Leibler divergence sum p_i ln(p_i / q_i) (natural logarithm) over
// the indices where both values are positive. Refuses negative values, a q
// shorter than p, and distributions whose counted mass is not 1 within 1e-6
// (so both must put their mass on the same indices).
double KL_divergence(const std::vector<double>& p, const std::vector<double>& q);

// The divergence of two densities over [x_start, x_end) as a left Riemann
// sum with step dx. Refuses negative values of p, a step that is not
// positive and a step too small to move x forward.
double KL_divergence(std::function<double(double)> p, std::function<double(double)> q, double x_start,
                     double x_end, double dx);

extern template double hellinger_distance<int>(std::unordered_map<int, double>, std::unordered_map<int, double>);
extern template double hellinger_distance<long>(std::unordered_map<long, double>, std::unordered_map<long, double>);
extern template double hellinger_distance<long long>(std::unordered_map<long long, double>,
                                                     std::unordered_map<long long, double>);
extern template double hellinger_distance<std::string>(std::unordered_map<std::string, double>,
                                                       std::unordered_map<std::string, double>);
extern template double hellinger_fidelity<int>(std::unordered_map<int, double>, std::unordered_map<int, double>);
extern template double hellinger_fidelity<long>(std::unordered_map<long, double>, std::unordered_map<long, double>);
extern template double hellinger_fidelity<long long>(std::unordered_map<long long, double>,
                                                     std::unordered_map<long long, double>);
extern template double hellinger_fidelity<std::string>(std::unordered_map<std::string, double>,
                                                       std::unordered_map<std::string, double>);

}  // namespace Vexil3::QuantumInformation
