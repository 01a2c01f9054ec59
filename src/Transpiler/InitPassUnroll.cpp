// The DAG form's rules for one wide gate: a table by gate kind onto the
// multi-controlled constructions, the Shannon decomposition and the
// two-qubit decomposer.

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "Transpiler/Decomposition.h"
#include "Transpiler/InitPass.h"
#include "Transpiler/MultiControlled.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

namespace Vexil3 {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPhaseCutoff = 1e-10;

using Gates = std::vector<QGate>;

void append(Gates& to, const Gates& gates) { to.insert(to.end(), gates.begin(), gates.end()); }

std::vector<size_t> with(std::vector<size_t> controls, size_t q) {
    controls.push_back(q);
    return controls;
}

// The pieces every rule is made of, for one gate with controls ctl (n of
// them) and targets t0, t1.
struct WideGate {
    explicit WideGate(const QGate& g)
        : gate(g), ctl(g.control_qubits()), n(static_cast<int>(ctl.size())), targets(g.target_qubits()) {}

    size_t t0() const { return targets.at(0); }
    size_t t1() const { return targets.at(1); }
    double theta() const { return gate.parameters().at(0); }

    // X on `to` under ctl and `from`.
    Gates cx(size_t from, size_t to) const {
        const std::vector<size_t> l = with(ctl, from);
        return mcx_decomposition(single_gate(X, to).control(l), l, to);
    }
    // P(angle) on `to` under ctl and `from`.
    Gates cp(size_t from, size_t to, double angle) const {
        const std::vector<size_t> l = with(ctl, from);
        return mcp_decomposition(single_gate(P, to, {angle}).control(l), l, to);
    }
    Gates rotation(GateType type, size_t q, double angle) const {
        return mcr_decomposition(single_gate(type, q, {angle}).control(ctl), n, ctl, q);
    }
    Gates unitary(const QGate& one_qubit, size_t q) const { return mcu_decomposition(one_qubit.control(ctl), ctl, q); }
    Gates h(size_t q) const { return unitary(single_gate(H, q), q); }

    // e^(i psi) on the whole controlled space: P(psi) on the last control
    // under the others. Nothing without controls, where it is a global phase.
    Gates phase(double psi) const {
        if (ctl.empty() || std::abs(psi) < kPhaseCutoff) return {};
        std::vector<size_t> rest = ctl;
        const size_t last = rest.back();
        rest.pop_back();
        return mcp_decomposition(single_gate(P, last, {psi}).control(rest), rest, last);
    }

    const QGate& gate;
    std::vector<size_t> ctl;
    int n;
    std::vector<size_t> targets;
};

// The unitary of gates on `order` (entry j on bit j of the index).
Eigen::MatrixXcd product_on(const Gates& gates, const std::vector<size_t>& order) {
    const auto dim = Eigen::Index{1} << order.size();
    Eigen::MatrixXcd u = Eigen::MatrixXcd::Identity(dim, dim);
    for (const QGate& gate : gates) {
        std::vector<size_t> local = gate.qubits();
        std::sort(local.begin(), local.end());
        const Eigen::MatrixXcd g = gate.matrix(true);
        std::vector<Eigen::Index> offsets(size_t{1} << local.size(), 0);
        Eigen::Index mask = 0;
        for (size_t b = 0; b < local.size(); ++b) {
            const auto bit = Eigen::Index{1}
                             << (std::find(order.begin(), order.end(), local[b]) - order.begin());
            mask |= bit;
            for (size_t l = 0; l < offsets.size(); ++l)
                if ((l >> b) & 1) offsets[l] |= bit;
        }
        Eigen::MatrixXcd rows(g.rows(), dim);
        for (Eigen::Index base = 0; base < dim; ++base) {
            if (base & mask) continue;
            for (size_t l = 0; l < offsets.size(); ++l) rows.row(Eigen::Index(l)) = u.row(base | offsets[l]);
            rows = (g * rows).eval();
            for (size_t l = 0; l < offsets.size(); ++l) u.row(base | offsets[l]) = rows.row(Eigen::Index(l));
        }
    }
    return u;
}

// The phase by which `target` exceeds the product of `gates` on `order`.
double missing_phase(const Gates& gates, const std::vector<size_t>& order, const Eigen::MatrixXcd& target) {
    return std::arg((product_on(gates, order).adjoint() * target).trace());
}

// A two-qubit gate of a synthesis result under the controls: CZ as a phase,
// any other kind as the X on its second qubit.
Gates controlled_two_qubit(const WideGate& w, const QGate& h) {
    const std::vector<size_t> q = h.qubits();
    return h.gate_type() == CZ ? w.cp(q[0], q[1], kPi) : w.cx(q[0], q[1]);
}

Gates controlled_one_qubit(const WideGate& w, const QGate& h) {
    const size_t q = h.qubits().front();
    const GateType type = h.gate_type();
    if (type == RX || type == RY || type == RZ) return w.rotation(type, q, h.parameters().at(0));
    return w.unitary(h, q);
}

// A synthesis of the target matrix given every gate the controls, and the
// phase that the synthesis dropped added back on the controls.
Gates controlled_synthesis(const WideGate& w, const Gates& synthesised, const std::vector<size_t>& order,
                           const Eigen::MatrixXcd& target) {
    Gates result;
    for (const QGate& h : synthesised)
        append(result, h.qubits_num() == 1 ? controlled_one_qubit(w, h) : controlled_two_qubit(w, h));
    append(result, w.phase(missing_phase(synthesised, order, target)));
    return result;
}

std::vector<size_t> sorted(std::vector<size_t> qubits) {
    std::sort(qubits.begin(), qubits.end());
    return qubits;
}

Gates shannon(const Eigen::MatrixXcd& matrix, const std::vector<size_t>& qubits) {
    QSDecomposition synthesis;
    synthesis.keep_qubit_order = false;
    synthesis.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
    return synthesis.synthesize_qcircuit(matrix, qubits, QSD, true).gate_operations(false);
}

// The matrix on the targets carries no dagger: a daggered gate takes the inverse list.
Gates inverted_if_dagger(Gates gates, const QGate& gate) {
    if (gate.is_dagger()) invert_gates(gates);
    return gates;
}

// The gate's matrix on its targets, refused unless unitary (projectors and
// malformed oracles would otherwise unroll into a wrong circuit).
Eigen::MatrixXcd unitary_on_targets(const QGate& gate) {
    Eigen::MatrixXcd u = gate.matrix_expanded();
    const auto dim = u.rows();
    if (!(u.adjoint() * u).isApprox(Eigen::MatrixXcd::Identity(dim, dim), 1e-8))
        throw std::runtime_error("InitPass: the matrix of gate " + gate.name() +
                                 " is not unitary, so it cannot be unrolled.");
    return u;
}

Gates unroll_oracle(const WideGate& w) {
    if (w.ctl.empty()) return shannon(w.gate.matrix(true), sorted(w.gate.qubits()));
    const Eigen::MatrixXcd target = unitary_on_targets(w.gate);
    if (w.targets.size() == 1) return mcu_decomposition(w.gate, w.ctl, w.t0());
    const std::vector<size_t> order = sorted(w.targets);
    return inverted_if_dagger(controlled_synthesis(w, shannon(target, order), order, target), w.gate);
}

Gates unroll_other(const WideGate& w) {
    const Eigen::MatrixXcd target = unitary_on_targets(w.gate);
    if (w.targets.size() == 1) return mcu_decomposition(w.gate, w.ctl, w.t0());
    const std::vector<size_t> order = sorted(w.targets);
    const TwoQubitBasisDecomposer decomposer;
    return inverted_if_dagger(
        controlled_synthesis(w, decomposer.decompose(target, order).gate_operations(false), order, target), w.gate);
}

// One rule per kind: the replacement, and whether the list is inverted for a
// daggered gate (constructions given the gate itself invert on their own).
struct Rule {
    Gates (*unroll)(const WideGate&);
    bool invert_when_dagger;
};

Gates cx_block(const WideGate& w) { return w.cx(w.t0(), w.t1()); }
Gates rz_block(const WideGate& w) { return w.rotation(RZ, w.t1(), w.theta()); }

Gates around_rzz(const WideGate& w, const Gates& before, const Gates& after) {
    Gates result = before;
    append(result, cx_block(w));
    append(result, rz_block(w));
    append(result, cx_block(w));
    append(result, after);
    return result;
}

// ECHO and IDLE change no state, so the controls around them change nothing:
// the gate stays on its target alone, where every later pass takes it.
Gates on_target_alone(const WideGate& w) {
    QGate bare = w.gate;
    bare.clear_control();
    return {bare};
}

Gates concat(const Gates& a, const Gates& b) {
    Gates result = a;
    append(result, b);
    return result;
}

const std::unordered_map<int, Rule>& rules() {
    static const std::unordered_map<int, Rule> table = {
        {X, {[](const WideGate& w) { return mcx_decomposition(w.gate, w.ctl, w.t0()); }, false}},
        {Z, {[](const WideGate& w) { return mcp_decomposition(single_gate(P, w.t0(), {kPi}), w.ctl, w.t0()); }, false}},
        {P, {[](const WideGate& w) { return mcp_decomposition(w.gate, w.ctl, w.t0()); }, false}},
        {RX, {[](const WideGate& w) { return mcr_decomposition(w.gate, w.n, w.ctl, w.t0()); }, true}},
        {RY, {[](const WideGate& w) { return mcr_decomposition(w.gate, w.n, w.ctl, w.t0()); }, true}},
        {RZ, {[](const WideGate& w) { return mcr_decomposition(w.gate, w.n, w.ctl, w.t0()); }, true}},
        {CNOT, {[](const WideGate& w) { return w.cx(w.t0(), w.t1()); }, false}},
        {CZ, {[](const WideGate& w) { return w.cp(w.t0(), w.t1(), kPi); }, false}},
        {CP, {[](const WideGate& w) { return w.cp(w.t0(), w.t1(), w.theta()); }, true}},
        {CU,
         {[](const WideGate& w) {
              const std::vector<size_t> l = with(w.ctl, w.t0());
              return mcu_decomposition(single_gate(U4, w.t1(), w.gate.parameters()).control(l), l, w.t1());
          },
          true}},
        {RYY,
         {[](const WideGate& w) {
              return around_rzz(w, concat(w.rotation(RX, w.t0(), kHalfPi), w.rotation(RX, w.t1(), kHalfPi)),
                                concat(w.rotation(RX, w.t0(), -kHalfPi), w.rotation(RX, w.t1(), -kHalfPi)));
          },
          true}},
        {RXX,
         {[](const WideGate& w) {
              const Gates hh = concat(w.h(w.t0()), w.h(w.t1()));
              return around_rzz(w, hh, hh);
          },
          true}},
        {RZZ, {[](const WideGate& w) { return around_rzz(w, {}, {}); }, true}},
        {RZX, {[](const WideGate& w) { return around_rzz(w, w.h(w.t1()), w.h(w.t1())); }, true}},
        {SWAP,
         {[](const WideGate& w) {
              return concat(concat(cx_block(w), w.cx(w.t1(), w.t0())), cx_block(w));
          },
          true}},
        {ORACLE, {unroll_oracle, false}},
        {ECHO, {on_target_alone, false}},
        {IDLE, {on_target_alone, false}},
        // The Toffoli's first two targets join the controls of an X on the third.
        {TOFFOLI,
         {[](const WideGate& w) {
              return mcx_decomposition(w.gate, with(with(w.ctl, w.targets.at(0)), w.targets.at(1)), w.targets.at(2));
          },
          false}},
    };
    return table;
}

}  // namespace

std::vector<QGate> unroll_wide_gate(const QGate& gate) {
    const WideGate w(gate);
    const auto found = rules().find(static_cast<int>(gate.gate_type()));
    if (found == rules().end()) return unroll_other(w);
    const Rule& rule = found->second;
    return rule.invert_when_dagger ? inverted_if_dagger(rule.unroll(w), gate) : rule.unroll(w);
}

}  // namespace Vexil3
