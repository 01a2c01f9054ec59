#pragma once
// Probability sums and collapse. Each |a|^2 is formed in the amplitude's own
// precision and the sums are accumulated in double.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"

namespace Vexil3::Kernels {

// {P(qubit = 0), P(qubit = 1)} over the pairs (p[e], p[e + d]) of `g`.
template <typename T>
std::array<double, 2> pair_probabilities(const std::complex<T>* p, const GroupLayout& g, std::uint64_t d) {
    double p0 = 0.0, p1 = 0.0;
    g.for_each([&](std::uint64_t e) {
        p0 += static_cast<double>(norm2(p[e]));
        p1 += static_cast<double>(norm2(p[e + d]));
    });
    return {p0, p1};
}

// p[e + keep] scaled by `factor`, p[e + drop] set to zero, on every group.
template <typename T>
void collapse(std::complex<T>* p, const GroupLayout& g, std::uint64_t keep, std::uint64_t drop, T factor) {
    g.for_each([=](std::uint64_t e) {
        p[e + keep] = {p[e + keep].real() * factor, p[e + keep].imag() * factor};
        p[e + drop] = {};
    });
}

template <typename T>
double total_probability(const std::complex<T>* p, std::size_t size) {
    double sum = 0.0;
    for (std::size_t j = 0; j < size; ++j) sum += static_cast<double>(norm2(p[j]));
    return sum;
}

// Adds |p[j]|^2 into probs[h(j)], bit t of h(j) being the value of qubits[t] in j.
template <typename T>
void add_marginal(const std::complex<T>* p, std::size_t size, const std::vector<std::size_t>& qubits,
                  std::vector<double>& probs) {
    for (std::size_t j = 0; j < size; ++j) {
        std::size_t h = 0;
        for (std::size_t t = 0; t < qubits.size(); ++t) h |= ((j >> qubits[t]) & 1u) << t;
        probs[h] += static_cast<double>(norm2(p[j]));
    }
}

}  // namespace Vexil3::Kernels
