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
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

namespace Vexil3::Kernels {

// Partial sums of the probability passes, added piece by piece.
struct PairSum {
    double p0 = 0.0, p1 = 0.0;
    PairSum& operator+=(const PairSum& other) {
        p0 += other.p0;
        p1 += other.p1;
        return *this;
    }
};
struct Histogram {
    std::vector<double> bins;
    Histogram& operator+=(const Histogram& other) {
        for (std::size_t h = 0; h < bins.size(); ++h) bins[h] += other.bins[h];
        return *this;
    }
};

// {P(qubit = 0), P(qubit = 1)} over the pairs (p[e], p[e + d]) of `g`.
template <typename T>
std::array<double, 2> pair_probabilities(const std::complex<T>* p, const GroupLayout& g, std::uint64_t d) {
    const PairSum sum = sum_pieces(g.group_count(), g.amplitude_count(), PairSum{},
                                   [&](std::uint64_t begin, std::uint64_t end) {
                                       PairSum part;
                                       g.for_each_run_in(begin, end, [&](std::uint64_t base, std::uint64_t length) {
                                           for (std::uint64_t e = base; e < base + length; ++e) {
                                               part.p0 += static_cast<double>(norm2(p[e]));
                                               part.p1 += static_cast<double>(norm2(p[e + d]));
                                           }
                                       });
                                       return part;
                                   });
    return {sum.p0, sum.p1};
}

// p[e + keep] scaled by `factor`, p[e + drop] set to zero, on every group.
template <typename T>
void collapse(std::complex<T>* p, const GroupLayout& g, std::uint64_t keep, std::uint64_t drop, T factor) {
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
        g.for_each_run_in(begin, end, [&](std::uint64_t base, std::uint64_t length) {
            for (std::uint64_t e = base; e < base + length; ++e) {
                p[e + keep] = {p[e + keep].real() * factor, p[e + keep].imag() * factor};
                p[e + drop] = {};
            }
        });
    });
}

template <typename T>
double total_probability(const std::complex<T>* p, std::size_t size) {
    return sum_pieces(size, size, 0.0, [&](std::uint64_t begin, std::uint64_t end) {
        double sum = 0.0;
        for (std::uint64_t j = begin; j < end; ++j) sum += static_cast<double>(norm2(p[j]));
        return sum;
    });
}

// Adds |p[j]|^2 into probs[h(j)], bit t of h(j) being the value of qubits[t] in j.
// Marginals with more outcomes than a sum piece holds amplitudes are
// accumulated in one pass on the calling thread.
template <typename T>
void add_marginal(const std::complex<T>* p, std::size_t size, const std::vector<std::size_t>& qubits,
                  std::vector<double>& probs) {
    auto add_range = [&](std::uint64_t begin, std::uint64_t end, std::vector<double>& bins) {
        for (std::uint64_t j = begin; j < end; ++j) {
            std::size_t h = 0;
            for (std::size_t t = 0; t < qubits.size(); ++t) h |= ((j >> qubits[t]) & 1u) << t;
            bins[h] += static_cast<double>(norm2(p[j]));
        }
    };
    if (probs.size() > kSumPiece) return add_range(0, size, probs);
    const Histogram zero{std::vector<double>(probs.size(), 0.0)};
    const Histogram sum = sum_pieces(size, size, zero, [&](std::uint64_t begin, std::uint64_t end) {
        Histogram part = zero;
        add_range(begin, end, part.bins);
        return part;
    });
    for (std::size_t h = 0; h < probs.size(); ++h) probs[h] += sum.bins[h];
}

}  // namespace Vexil3::Kernels
