#pragma once
// Reference channels and textbook formulas for the channel tests, written
// with plain Eigen so that they share no code with the library.

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/QR>

#include "QITestSupport.h"
#include "QuantumInformation/Chi.h"
#include "QuantumInformation/Choi.h"
#include "QuantumInformation/Kraus.h"
#include "QuantumInformation/PTM.h"
#include "QuantumInformation/SuperOp.h"

namespace qi_channel_test {

using namespace qi_test;
using Vexil3::QuantumInformation::QuantumChannel;
using Operators = std::vector<Dense>;

// `count` Kraus operators of a d x d channel: the blocks of a random
// (count*d) x d isometry, so that sum K^dagger K = I.
inline Operators random_cptp(Eigen::Index d, Eigen::Index count, unsigned seed) {
    const Dense q = Eigen::HouseholderQR<Dense>(random_dense(count * d, d, seed)).householderQ() *
                    Dense::Identity(count * d, d);
    Operators ops;
    for (Eigen::Index i = 0; i < count; ++i) ops.push_back(q.block(i * d, 0, d, d));
    return ops;
}

inline Eigen::VectorXcd vec(const Dense& a) { return Eigen::Map<const Eigen::VectorXcd>(a.data(), a.size()); }

inline Dense reference_choi(const Operators& ops) {
    Dense choi = Dense::Zero(ops[0].size(), ops[0].size());
    for (const auto& k : ops) choi += vec(k) * vec(k).adjoint();
    return choi;
}

inline Dense reference_superop(const Operators& ops) {
    Dense s = Dense::Zero(ops[0].rows() * ops[0].rows(), ops[0].cols() * ops[0].cols());
    for (const auto& k : ops) s += kron(k.conjugate(), k);
    return s;
}

inline Dense reference_apply(const Operators& ops, const Dense& rho) {
    Dense out = Dense::Zero(ops[0].rows(), ops[0].rows());
    for (const auto& k : ops) out += k * rho * k.adjoint();
    return out;
}

// The Pauli string s on n qubits, the most significant base-4 digit the
// leftmost factor; digits 0..3 are I, X, Y, Z.
inline Dense pauli_string(int n, int s) {
    const std::array<Dense, 4> sigma{dense({{1, 0}, {0, 1}}), dense({{0, 1}, {1, 0}}), dense({{0, -I}, {I, 0}}),
                                     dense({{1, 0}, {0, -1}})};
    Dense p = Dense::Identity(1, 1);
    for (int k = n - 1; k >= 0; --k) p = kron(p, sigma[(s >> (2 * k)) & 3]);
    return p;
}

// chi(s, t) = sum_i e_is conj(e_it) with K_i = sum_s e_is P_s / sqrt(2^n).
inline Dense reference_chi(const Operators& ops, int n) {
    const int count = 1 << (2 * n);
    Dense chi = Dense::Zero(count, count);
    for (const auto& k : ops) {
        Eigen::VectorXcd e(count);
        for (int s = 0; s < count; ++s) e(s) = (pauli_string(n, s) * k).trace() / std::sqrt(double(1 << n));
        chi += e * e.adjoint();
    }
    return chi;
}

// R(s, t) = tr(P_s Phi(P_t)) / 2^n.
inline Dense reference_ptm(const Operators& ops, int n) {
    const int count = 1 << (2 * n);
    Dense r(count, count);
    for (int s = 0; s < count; ++s)
        for (int t = 0; t < count; ++t)
            r(s, t) = (pauli_string(n, s) * reference_apply(ops, pauli_string(n, t))).trace() / double(1 << n);
    return r;
}

inline Vexil3::QuantumInformation::Kraus kraus_of(const Operators& ops) {
    return Vexil3::QuantumInformation::Kraus(std::vector<Eigen::MatrixXcd>(ops.begin(), ops.end()));
}

// One converter per form, by name, each taking a channel of any form.
struct Form {
    std::string name;
    std::function<std::unique_ptr<QuantumChannel>(const QuantumChannel&)> convert;
};

template <typename Channel>
Form form(std::string name) {
    return {std::move(name), [](const QuantumChannel& c) { return std::make_unique<Channel>(c); }};
}

inline std::vector<Form> all_forms() {
    using namespace Vexil3::QuantumInformation;
    return {form<Kraus>("Kraus"), form<Choi>("Choi"), form<SuperOp>("SuperOp"), form<Chi>("Chi"), form<PTM>("PTM")};
}

}  // namespace qi_channel_test
