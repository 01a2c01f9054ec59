// Gate fusion of circuits and programs: the program is opened into its
// operations, every run of gates between the operations fusion keeps in place
// is fused on its own (neighbour scans below 18 qubits, then the cost
// search), and the result replaces the operation list.

#include "Core/QuantumCircuit/QCircuitFusion.h"

#include <algorithm>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

namespace {

constexpr size_t kNeighbourScanQubitLimit = 18;

// The operations with every run of gates replaced by fuse(run); the other
// operations, and gates that fusion keeps in place, stay where they are.
template <typename Fuse>
std::vector<QProgOp> fuse_runs(const std::vector<QProgOp>& operations, Fuse fuse) {
    std::vector<QProgOp> result;
    std::vector<QGate> run;
    auto close_run = [&] {
        fuse(run);
        for (QGate& gate : run)
            if (gate.gate_type() != GATE_NOP) result.emplace_back(std::move(gate));
        run.clear();
    };
    for (const QProgOp& operation : operations) {
        const QGate* gate = std::get_if<QGate>(&operation);
        if (gate != nullptr && gate->gate_type() == GATE_NOP) continue;
        if (gate != nullptr && !is_fusion_barrier(*gate)) {
            run.push_back(*gate);
            continue;
        }
        close_run();
        result.push_back(operation);
    }
    close_run();
    return result;
}

// Highest qubit used plus one.
size_t qubit_span(const std::vector<QProgOp>& operations) {
    QProg program;
    program.operation_list = operations;
    return program.qubits_num();
}

}  // namespace

bool is_fusion_barrier(const QGate& gate) {
    const GateType type = gate.gate_type();
    return type == Measure || type == P0 || type == P1 || type == P00 || type == P11;
}

OCircuitFusion::OCircuitFusion() {
    m_cost_table.fill(-1.0);
    m_cost_table[0] = 1.8;
}

void OCircuitFusion::fusion(QCircuit& circuit) {
    QProg program(circuit);
    fusion(program);
    circuit = program.to_circuit();
}

// Nested programs that decide at run time (dynamic circuits) stay whole.
void OCircuitFusion::fusion(QProg& prog) {
    if (prog.operation_list.empty()) return;
    const std::vector<QProgOp> operations = prog.operations();
    std::vector<size_t> qubits(qubit_span(operations));
    for (size_t q = 0; q < qubits.size(); ++q) qubits[q] = q;
    const bool scan_neighbours = qubits.size() < kNeighbourScanQubitLimit;
    std::vector<QProgOp> fused = fuse_runs(operations, [&](std::vector<QGate>& run) {
        if (scan_neighbours) {
            neighbour_fusion(run, 1);
            neighbour_fusion(run, 2);
        }
        aggreate(run, qubits);
    });
    prog.operation_list = std::move(fused);
    mark_caches_stale(prog);
}

void OCircuitFusion::multi_bit_gate_fusion(QProg& prog) {
    if (prog.operation_list.empty()) return;
    std::vector<size_t> qubits = prog.qubits();
    std::vector<QProgOp> fused = fuse_runs(prog.operations(), [&](std::vector<QGate>& run) { aggreate(run, qubits); });
    prog.operation_list = std::move(fused);
    mark_caches_stale(prog);
}

void QCircuit::fusion() { OCircuitFusion().fusion(*this); }

void QProg::fusion() { OCircuitFusion().fusion(*this); }

}  // namespace Vexil3
