#include "GatePassCost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <Eigen/Dense>

#include "GateKernelTables.h"

namespace Vexil3::Kernels {

namespace {

// Indexed by OneQubitKernel; a refused kind is counted as a general gate.
constexpr std::array<double, 11> kOneQubitPasses = {
    1.15,  // Reject
    0.0,   // Nothing
    0.9,   // X
    1.05,  // Y
    0.6,   // Z
    1.0,   // RZ
    1.0,   // H
    0.6,   // U1
    0.6,   // S
    0.65,  // P
    1.15,  // General
};

// Indexed by TwoQubitKernel; a refused kind is counted as a general gate.
constexpr std::array<double, 9> kTwoQubitPasses = {
    1.25,  // Reject
    0.65,  // CNOT
    0.4,   // CZ
    0.65,  // SWAP
    0.8,   // CU
    0.45,  // CP
    0.7,   // ISWAP
    0.7,   // SQISWAP
    1.25,  // General
};

// Indexed by the qubit count of a general matrix gate.
constexpr std::array<double, 6> kDensePasses = {0.0, 1.15, 1.25, 1.9, 3.55, 7.3};

// Blocks run as sweeps (SelectedKernels.h): a diagonal, with and without
// qubits inside a cache line, and a 2 x 2 or 4 x 4 matrix on one or two
// qubits chosen by the others (BlockKernel::SweptPairs and SweptQuads).
constexpr double kSweptDiagonalPasses = 0.8;
constexpr double kSweptDiagonalInLinesPasses = 1.4;
constexpr std::array<double, 3> kSweptChangedPasses = {0.0, 1.2, 2.0};  // by the qubits changed

// What the plan of a block would read of one of its gates' matrix, on the
// gate's own qubits: a product of gates that each leave a qubit alone where
// it is 0 (or keep its value, or move and scale amplitudes once) does the
// same, barring cancellations between them.
class GateFacts {
public:
    explicit GateFacts(const QGate& gate) : qubits_(gate.qubits()) {
        std::sort(qubits_.begin(), qubits_.end());
        const Eigen::MatrixXcd m = gate.matrix(true);  // bit p the p-th lowest qubit
        d_ = std::size_t(m.rows());
        matrix_.resize(d_ * d_);
        for (std::size_t r = 0; r < d_; ++r)
            for (std::size_t c = 0; c < d_; ++c) matrix_[r * d_ + c] = m(Eigen::Index(r), Eigen::Index(c));
    }

    bool is_identity() const {
        for (std::size_t r = 0; r < d_; ++r)
            for (std::size_t c = 0; c < d_; ++c)
                if (matrix_[r * d_ + c] != std::complex<double>(r == c ? 1.0 : 0.0)) return false;
        return true;
    }
    bool is_phased_permutation() const { return Kernels::is_phased_permutation(matrix_, d_); }
    bool is_diagonal() const {
        for (std::size_t p = 0; p < qubits_.size(); ++p)
            if (!keeps_bit(matrix_, d_, p)) return false;
        return true;
    }
    // The gate leaves q alone where q is 0: false for a gate not on q.
    bool identity_where_clear(std::size_t q) const {
        const std::optional<std::size_t> p = position(q);
        return p && Kernels::identity_where_clear(matrix_, d_, *p);
    }
    // The gate never changes q's value: true for a gate not on q.
    bool keeps(std::size_t q) const {
        const std::optional<std::size_t> p = position(q);
        return !p || keeps_bit(matrix_, d_, *p);
    }

private:
    std::optional<std::size_t> position(std::size_t q) const {
        const auto found = std::find(qubits_.begin(), qubits_.end(), q);
        if (found == qubits_.end()) return std::nullopt;
        return std::size_t(found - qubits_.begin());
    }

    std::vector<std::size_t> qubits_;
    std::vector<std::complex<double>> matrix_;
    std::size_t d_ = 0;
};

// Every control halves the amplitudes a kernel touches, less what the
// skipping costs.
constexpr double kPerControl = 0.6;

}  // namespace

double dense_gate_passes(std::size_t qubits) {
    if (qubits < kDensePasses.size()) return kDensePasses[qubits];
    // Beyond the table the work grows with the matrix rows per amplitude.
    return kDensePasses.back() * double(std::size_t{1} << (qubits - kDensePasses.size() + 1));
}

double gate_passes(const QGate& gate) {
    const std::size_t targets = gate.target_qubits().size();
    double passes = dense_gate_passes(targets);
    if (targets == 1)
        passes = kOneQubitPasses[std::size_t(kernel_for(one_qubit_kernels, gate.gate_type()))];
    else if (targets == 2)
        passes = kTwoQubitPasses[std::size_t(kernel_for(two_qubit_kernels, gate.gate_type()))];
    return passes * std::pow(kPerControl, double(gate.control_qubits().size()));
}

BlockShape shape_of_gates(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits) {
    std::vector<GateFacts> facts;
    for (const QGate& gate : gates)
        if (GateFacts f(gate); !f.is_identity()) facts.push_back(std::move(f));
    const auto all = [&](auto holds) { return std::all_of(facts.begin(), facts.end(), holds); };
    BlockShape shape;
    std::vector<std::size_t> rest;
    for (std::size_t j = 0; j < qubits.size(); ++j) {
        const std::size_t q = qubits[j];
        // As the plan keeps one target: the last, when every other is a control.
        const bool last_left = j + 1 == qubits.size() && rest.empty();
        if (!last_left && all([&](const GateFacts& f) { return f.identity_where_clear(q); }))
            shape.controls.push_back(q);
        else
            rest.push_back(q);
    }
    if (all([](const GateFacts& f) { return f.is_phased_permutation(); })) {
        shape.form = BlockPlan::Form::PhasedPermutation;
        shape.diagonal = all([](const GateFacts& f) { return f.is_diagonal(); });
        shape.targets = rest;
        return shape;
    }
    std::vector<std::size_t> kept;
    for (std::size_t q : rest) (all([&](const GateFacts& f) { return f.keeps(q); }) ? kept : shape.targets).push_back(q);
    shape.kept_targets = kept.size();
    shape.targets.insert(shape.targets.end(), kept.begin(), kept.end());
    return shape;
}

BlockKernel block_kernel(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits,
                         const KernelSetting& setting) {
    return choose_block_kernel(shape_of_gates(gates, qubits), setting);
}

double block_passes(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits,
                    const KernelSetting& setting) {
    const double dense = dense_gate_passes(qubits.size());
    const bool above_lines =
        std::all_of(qubits.begin(), qubits.end(), [&](std::size_t q) { return q >= setting.first_selecting_qubit; });
    switch (block_kernel(gates, qubits, setting)) {
        case BlockKernel::PhaseSweep:
            return std::min(dense, above_lines ? kSweptDiagonalPasses : kSweptDiagonalInLinesPasses);
        case BlockKernel::SweptPairs: return std::min(dense, kSweptChangedPasses[1]);
        case BlockKernel::SweptQuads: return std::min(dense, kSweptChangedPasses[2]);
        default: return dense;
    }
}

}  // namespace Vexil3::Kernels
