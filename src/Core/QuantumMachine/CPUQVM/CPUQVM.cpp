#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "GatePassCost.h"
#include "Transpiler/Transpiler.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// Projectors are not unitary: blocking would turn them into unitary blocks.
bool is_projector(const QGate& gate) {
    switch (gate.gate_type()) {
        case P0: case P1: case P00: case P11: return true;
        default: return false;
    }
}

// The path keeps the program's meaning only for unitary gates and
// measurements: blocks would hide Kraus operations and projectors.
bool path_keeps_meaning(const QProg& prog) {
    for (const QProgOp& operation : prog.flatten_operations()) {
        if (std::holds_alternative<Karus>(operation)) return false;
        if (const auto* gate = std::get_if<QGate>(&operation); gate && is_projector(*gate)) return false;
    }
    return true;
}

// A block is applied as one dense matrix only when that is cheaper than its
// gates one by one: the selective kernels apply diagonal, permuting and
// controlled gates in well under a pass each, so a block of a few of them
// would cost more as a matrix than as it stands.
bool block_pays_as_matrix(const std::vector<QGate>& gates, const std::vector<size_t>& qubits) {
    double gate_by_gate = 0;
    for (const QGate& gate : gates) gate_by_gate += Kernels::gate_passes(gate);
    return Kernels::dense_gate_passes(qubits.size()) < gate_by_gate;
}

// Level-2 transpilation without chip, mapping or basis, then blocks of at
// most `block_qubits` qubits. Measurements stay in place.
QProg transpile_and_block(const QProg& prog, int block_qubits) {
    return Transpiler().transpile(prog, {}, {}, 2, {}).collect_nq_blocks(block_qubits, block_pays_as_matrix);
}

}  // namespace

template <typename T>
void CPUQVM<T>::run(QProg prog, size_t shots, NoiseModel model) {
    const size_t qubits = prog.qubits_num();
    m_took_large_program_path = m_large_program_path && qubits >= kLargeProgramQubits && !model.is_enabled() &&
                                path_keeps_meaning(prog);
    if (m_took_large_program_path) prog = transpile_and_block(prog, kBlockQubits);
    this->run_program(prog, qubits, shots, model);
}

template <typename T>
typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit) {
    m_took_large_program_path = false;
    if (m_large_program_path && circuit.qubits().size() >= kLargeProgramQubits) {
        const std::vector<QGate> gates = circuit.gate_operations(false);
        m_took_large_program_path =
            gates.size() > kLargeCircuitGates && std::none_of(gates.begin(), gates.end(), is_projector);
    }
    if (m_took_large_program_path)
        this->process_circuit(transpile_and_block(QProg(circuit), kBlockQubits).to_circuit());
    else
        this->process_circuit(circuit);
    return current_state();
}

template <typename T>
typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit, const Amplitudes& state) {
    Amplitudes& amplitudes = current_state();
    if (state.size() > amplitudes.size())
        VEXIL3_REPORT_ERROR("evolve", fmt::format("a state of {} amplitudes does not fit the machine's {}.",
                                                  state.size(), amplitudes.size()));
    std::copy(state.begin(), state.end(), amplitudes.begin());
    return evolve(circuit);
}

template class CPUQVM<double>;
template class CPUQVM<float>;

}  // namespace Vexil3
