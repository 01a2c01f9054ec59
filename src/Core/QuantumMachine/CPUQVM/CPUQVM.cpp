#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "GatePassCost.h"
#include "Transpiler/FixedSynthesisSeed.h"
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

// What the path needs to know of an operation list, nested circuits and
// programs opened in place, without copying them: how many gates it holds,
// and whether it holds a Kraus operation or a projector, which blocks would
// hide.
struct PathScan {
    size_t gates = 0;
    bool keeps_meaning = true;

    template <typename Operation>
    void add(const std::vector<Operation>& operations) {
        for (const Operation& operation : operations) std::visit([this](const auto& op) { add_one(op); }, operation);
    }
    void add_one(const QGate& gate) {
        ++gates;
        if (is_projector(gate)) keeps_meaning = false;
    }
    void add_one(const QCircuit& circuit) { add(circuit.operations); }
    void add_one(const QProg& prog) { add(prog.operation_list); }
    void add_one(const Karus&) { keeps_meaning = false; }
    void add_one(const QMeasure&) {}
};

template <typename Operations>
PathScan scan(const Operations& operations) {
    PathScan found;
    found.add(operations);
    return found;
}

// A block is applied as one matrix only when that is cheaper than its gates
// one by one: the selective kernels apply diagonal, permuting and controlled
// gates in well under a pass each, so a block of a few of them would often
// cost more as a matrix than as it stands.
bool block_pays_as_matrix(const std::vector<QGate>& gates, const std::vector<size_t>& qubits,
                          const Kernels::KernelSetting& setting) {
    double gate_by_gate = 0;
    for (const QGate& gate : gates) gate_by_gate += Kernels::gate_passes(gate);
    return Kernels::block_passes(gates, qubits, setting) < gate_by_gate;
}

// Level-2 transpilation without chip, mapping or basis, then blocks of at
// most `block_qubits` qubits. Measurements stay in place. The synthesis
// inside draws from a fixed seed, so a program always becomes the same
// blocks and seeded runs repeat to the last shot.
template <typename T>
QProg transpile_and_block(const QProg& prog, int block_qubits) {
    const FixedSynthesisSeed repeatable;
    const Kernels::KernelSetting setting = Kernels::kernel_setting<T>(prog.qubits_num());
    return Transpiler().transpile(prog, {}, {}, 2, {}).collect_nq_blocks(
        block_qubits, [&](const std::vector<QGate>& gates, const std::vector<size_t>& qubits) {
            return block_pays_as_matrix(gates, qubits, setting);
        });
}

}  // namespace

template <typename T>
void CPUQVM<T>::run(QProg prog, size_t shots, NoiseModel model) {
    const size_t qubits = prog.qubits_num();
    m_took_large_program_path = m_large_program_path && qubits >= kLargeProgramQubits && !model.is_enabled() &&
                                scan(prog.operation_list).keeps_meaning;
    if (m_took_large_program_path) prog = transpile_and_block<T>(prog, kBlockQubits);
    this->run_program(prog, qubits, shots, model);
}

template <typename T>
typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit) {
    m_took_large_program_path = false;
    if (m_large_program_path && circuit.qubits().size() >= kLargeProgramQubits) {
        const PathScan found = scan(circuit.operations);
        m_took_large_program_path = found.gates > kLargeCircuitGates && found.keeps_meaning;
    }
    if (m_took_large_program_path)
        this->process_circuit(transpile_and_block<T>(QProg(circuit), kBlockQubits).to_circuit());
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
