// pre_handle: the init pass's translation of a whole DAG into the kinds its
// unrolling accepts, through the equivalence library.

#include <algorithm>
#include <complex>
#include <optional>

#include <Eigen/Core>

#include "ChunkedTranslation.h"
#include "Transpiler/EquivalenceLibrary.h"
#include "Transpiler/InitPass.h"

namespace Vexil3 {

namespace {

constexpr double kPhaseTolerance = 1e-12;

const std::vector<GateType>& pre_handle_basis() {
    static const std::vector<GateType> basis{CU, CZ, CP,  ORACLE, CNOT, TOFFOLI, H, I,  RX, RY, RZ, U1, U2,
                                             U3, U4, X,   X1,     Y,    Y1,      Z, Z1, S,  P,  T,  Measure, BARRIER};
    return basis;
}

// A one- or two-qubit gate's unitary over `qubits` (one or two, ascending,
// the lowest on bit 0), or nothing when the gate reaches outside them.
std::optional<Eigen::MatrixXcd> unitary_over(const QGate& gate, const std::vector<size_t>& qubits) {
    std::vector<size_t> local = gate.qubits();
    std::sort(local.begin(), local.end());
    if (local == qubits) return gate.matrix(true);
    if (local.size() != 1 || qubits.size() != 2) return std::nullopt;
    const auto position = std::find(qubits.begin(), qubits.end(), local.front()) - qubits.begin();
    if (position == 2) return std::nullopt;
    const Eigen::MatrixXcd g = gate.matrix(true);
    Eigen::MatrixXcd full = Eigen::MatrixXcd::Zero(4, 4);
    for (Eigen::Index r = 0; r < 2; ++r)
        for (Eigen::Index c = 0; c < 2; ++c)
            for (Eigen::Index other = 0; other < 2; ++other) {
                if (position == 0) full(2 * other + r, 2 * other + c) = g(r, c);
                else full(2 * r + other, 2 * c + other) = g(r, c);
            }
    return full;
}

// The phase phi with (product of translated) = e^(i phi) (source), both over
// the source's targets without controls or dagger; 0 when it cannot be told.
double chain_phase(const QGate& source, const std::vector<QGate>& translated) {
    std::vector<size_t> targets = source.m_targets;
    std::sort(targets.begin(), targets.end());
    QGate bare = source;
    bare.clear_control();
    bare.set_dagger(false);
    const std::optional<Eigen::MatrixXcd> expected = unitary_over(bare, targets);
    if (!expected) return 0;
    Eigen::MatrixXcd product = Eigen::MatrixXcd::Identity(expected->rows(), expected->cols());
    for (const QGate& gate : translated) {
        const std::optional<Eigen::MatrixXcd> factor = unitary_over(gate, targets);
        if (!factor) return 0;
        product = *factor * product;
    }
    return std::arg((expected->adjoint() * product).trace());
}

// The gate's translation: its chain, then its controls on every result (and
// a phase on the controls where the chain is exact up to a phase only),
// then the list inverted for a daggered gate.
std::vector<QGate> translate_keeping_controls(const TranslationChains& chains, const QGate& gate) {
    const std::vector<TranslationStep>* steps = chain_of(chains, gate.gate_type());
    if (steps == nullptr) return {gate};
    // The rules read the qubits controls first: the chain runs on the bare
    // gate and the controls are put back on its results.
    QGate bare = gate;
    bare.clear_control();
    std::vector<QGate> gates{bare};
    for (const TranslationStep& step : *steps) gates = run_step(step, std::move(gates));
    const std::vector<size_t>& controls = gate.m_controls;
    if (!controls.empty()) {
        const double phase = chain_phase(gate, gates);
        for (QGate& result : gates) result.control_in_place(controls);
        if (std::abs(phase) > kPhaseTolerance) {
            const std::vector<size_t> others(controls.begin() + 1, controls.end());
            gates.push_back(QGateImplementation::getInstance().implement(P, {controls.front()}, others, {-phase}));
        }
    }
    if (gate.is_dagger()) {
        for (QGate& result : gates) result.dagger_in_place();
        std::reverse(gates.begin(), gates.end());
    }
    return gates;
}

std::vector<QGate> translate_slice(const TranslationChains& chains, GateSpan gates) {
    std::vector<QGate> output;
    output.reserve(10 * gates.size());
    for (const QGate& gate : gates)
        for (QGate& result : translate_keeping_controls(chains, gate)) output.push_back(std::move(result));
    return output;
}

}  // namespace

void pre_handle(DAGQCircuit& dag) {
    const std::vector<QGate> gates = dag.gate_list();
    const EquivalenceLibrary library = EquivalenceLibrary::get_std_library();
    GateKindSet kinds;
    for (const QGate& gate : gates) kinds.insert(gate.gate_type());
    const TranslationChains plan = library.basic_search(kinds, pre_handle_basis());

    const auto translated =
        run_dag_scheme(gates, [&plan](GateSpan slice) { return translate_slice(plan, slice); });
    refill_dag(dag, translated, gates.size());
}

}  // namespace Vexil3
