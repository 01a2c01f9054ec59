/*
 * Collects program nodes (gates, measures and circuits) into a stack of blocks whose bottom entry
 * is created by the constructor. Each gate passes a name check against the supported set, a bound
 * check of every qubit against qbit_total and then the factory in create_gate_funs, whose errors
 * are rewrapped. start_add_block_qprog_nodes pushes a block; end_add_block_qprog_nodes folds the
 * top block into one QCircuit, applies controls and dagger, pops it and appends the circuit
 * through get_nodes, while discard_block_qprog_nodes just drops it. Both refuse to pop the bottom
 * block, so every start needs exactly one matching end or discard.
 */
#include "Compiler/QProgNodeCollector.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace VexilCompiler {

using Vexil3::QProgNode;

namespace {

// The names add_qgate accepts: every key of the gate-factory table and the
// two barrier names, which the barrier operations build.
constexpr std::string_view kSupportedGateNames[] = {
    "H", "T", "S", "X", "Y", "Z", "I", "X1", "Y1", "Z1", "P", "PHASE", "RX", "RY", "RZ", "U0", "U1", "U2",
    "U3", "U4", "CZ", "CNOT", "CX", "SWAP", "ISWAP", "CP", "CU", "RXX", "RYY", "RZZ", "RZX", "TOFFOLI",
    "CCX", "SDG", "SX", "SXDG", "SXdg", "sxdg", "DCX", "CS", "cs", "CSDG", "CSdg", "CCZ", "ECR", "R",
    "XXMinusYY", "xx_minus_yy", "XXPlusYY", "xx_plus_yy", "r", "ecr", "ccz", "csdg", "dcx", "sx", "sdg",
    "h", "t", "s", "x", "y", "z", "i", "id", "x1", "y1", "z1", "p", "phase", "rx", "ry", "rz", "u0", "u1",
    "u2", "u3", "u4", "cz", "cnot", "cx", "swap", "iswap", "cp", "rxx", "ryy", "rzz", "rzx", "toffoli",
    "ccx", "cu", "v", "V", "W", "w", "CH", "ch", "crx", "cry", "crz", "CRX", "CRY", "CRZ", "CSWAP",
    "cswap", "CSX", "csx", "CU1", "cu1", "CU3", "cu3", "cphase", "CPHASE", "CY", "C3X", "C3SQRTX", "cy",
    "c3x", "c3sqrtx", "C4X", "c4x", "RC3X", "RCCX", "rc3x", "rccx", "TDG", "Sdg", "tdg", "Tdg", "RPhi",
    "RPHI", "BARRIER", "barrier", "CR", "cr", "SQISWAP", "ECHO", "IDLE",
};

// Shared by every bounds failure in check_qubits, for gates, measures, barriers and controls
// alike.
constexpr const char* kTooFewQubits = "too little qubits is allocated";

const char* const kResetRefusal =
    "Compiler | BuildQProg | QProgNodeCollector | add_reset_literal | Warrnig: The Reset operation will be ok "
    "in future.Now, it doesn't work.Exit.\n";

Vexil3::QGate make_barrier(const std::vector<size_t>& qubits) {
    // A barrier is built as a BARRIER gate on the given qubits with no parameters, then appended
    // like any other gate.
    return Vexil3::QGateImplementation::getInstance().implement(Vexil3::BARRIER, qubits, {}, {});
}

}  // namespace

// Delegates to the main constructor with no call tree.
QProgNodeCollector::QProgNodeCollector() : QProgNodeCollector(nullptr) {}

QProgNodeCollector::QProgNodeCollector(std::shared_ptr<DebugCallTree> call_tree) : call_tree(std::move(call_tree)) {
    supported_gate_names.insert(std::begin(kSupportedGateNames), std::end(kSupportedGateNames));
    // The bottom block is pushed first, so a stack of size one means no block is open.
    block_qprog_nodes.emplace_back();
    prepare_create_gate_fun();
}

Vexil3::GateType QProgNodeCollector::get_gate_type_by_name(const std::string& name) {
    using namespace Vexil3;
    static const std::unordered_map<std::string, GateType> types{
        {"GATE_NOP", GATE_NOP}, {"GATE_UNDEFINED", GATE_UNDEFINED},
        {"P0", P0}, {"P1", P1}, {"P00", P00}, {"P11", P11}, {"I", I}, {"X", X}, {"Y", Y}, {"Z", Z},
        {"X1", X1}, {"Y1", Y1}, {"Z1", Z1}, {"H", H}, {"T", T}, {"S", S}, {"P", P}, {"RX", RX}, {"RY", RY},
        {"RZ", RZ}, {"CRX", static_cast<GateType>(46)}, {"CRY", static_cast<GateType>(47)},
        {"CRZ", static_cast<GateType>(48)}, {"RPHI", RPHI}, {"RPhi", RPHI}, {"rphi", RPHI}, {"U1", U1},
        {"U2", U2}, {"U3", U3}, {"U4", U4}, {"CU", CU}, {"CNOT", CNOT}, {"CZ", CZ}, {"CP", CP}, {"MS", MS},
        {"RXX", RXX}, {"RYY", RYY}, {"RZZ", RZZ}, {"RZX", RZX}, {"ISWAP", ISWAP}, {"SQISWAP", SQISWAP},
        {"SWAP", SWAP}, {"ORACLE", ORACLE}, {"TOFFOLI", TOFFOLI}, {"BARRIER", BARRIER},
        {"Measure", Measure}, {"ECHO", ECHO}, {"IDLE", IDLE},
    };
    const auto found = types.find(name);
    // Names outside the table, e.g. h or CX, map to GATE_NOP rather than failing.
    return found == types.end() ? GATE_NOP : found->second;
}

void QProgNodeCollector::check_qubits(const std::vector<size_t>& qubits) const {
    // Any index at or above qbit_total fails: with 3 qubits declared, index 3 throws; an empty
    // list always passes.
    for (size_t qubit : qubits)
        if (qubit >= qbit_total) throw std::runtime_error(kTooFewQubits);
}

void QProgNodeCollector::add_qgate(std::string name, std::vector<size_t> qubits, std::vector<double> params) {
    if (!is_supported(name))
        throw std::runtime_error("BuildQProg | QProgNodeCollector | add_qgate |" + name +
                                 " is not supported by QGate. exit.\n");
    // The checks run in order, so an unknown name is reported before a bad index, and bounds
    // before the factory runs.
    check_qubits(qubits);
    try {
        call_gate_factory(name, qubits, params);
    } catch (const std::exception& error) {
        // Factory failures come back with the add_qgate prefix followed by the original message.
        throw std::runtime_error(std::string("BuildQProg | QProgNodeCollector | add_qgate | failed to create qgate") +
                                 error.what());
    }
}

void QProgNodeCollector::add_measure_literal(size_t qubit, size_t cbit) {
    // The classical index is checked before the qubit, so a measure wrong in both reports the
    // cbit.
    if (cbit >= cbit_total) throw std::runtime_error("add_measure_literal too little cbits is allocated");
    check_qubits({qubit});
    get_nodes().emplace_back(std::in_place_type<Vexil3::QMeasure>, Vexil3::Qubit{qubit}, Vexil3::CBit{cbit, cbit});
}

void QProgNodeCollector::add_reset_literal(size_t /*qubit*/) {
    std::cerr << kResetRefusal;
    throw std::runtime_error(kResetRefusal);
}

void QProgNodeCollector::add_barrier_all_qbit() {
    // Lists every declared qubit, e.g. qbit_total 3 gives {0, 1, 2}; all are in range, so no
    // bounds check is needed.
    std::vector<size_t> qubits(qbit_total);
    std::iota(qubits.begin(), qubits.end(), size_t{0});
    append_gate(make_barrier(qubits));
}

void QProgNodeCollector::add_barrier_literal(const std::vector<size_t>& qubits) {
    check_qubits(qubits);
    append_gate(make_barrier(qubits));
}

void QProgNodeCollector::start_add_block_qprog_nodes() { block_qprog_nodes.emplace_back(); }

void QProgNodeCollector::check_block_open(const char* operation) const {
    if (block_qprog_nodes.size() < 2)
        throw std::runtime_error(std::string("BuildQProg | QProgNodeCollector | ") + operation +
                                 " | no block is open: the top-level block cannot be closed");
}

void QProgNodeCollector::discard_block_qprog_nodes() {
    check_block_open("discard_block_qprog_nodes");
    block_qprog_nodes.pop_back();
}

void QProgNodeCollector::end_add_block_qprog_nodes(const std::vector<size_t>& controls, bool is_dagger) {
    check_block_open("end_add_block_qprog_nodes");
    // Control indices are bounds-checked like gate operands, before the block is inspected.
    check_qubits(controls);
    std::vector<QProgNode>& block = block_qprog_nodes.back();
    const auto is_measure = [](const QProgNode& node) { return std::holds_alternative<Vexil3::QMeasure>(node); };
    // A block holding any measure is refused before anything is folded.
    if (std::any_of(block.begin(), block.end(), is_measure))
        throw std::runtime_error(
            "Error: \n\t<Code Pos> QProgNodeCollector\n\t<Note>Now shouldn't add QMeasure to QCircuit.\n");
    Vexil3::QCircuit circuit;
    for (QProgNode& node : block) {
        // Any node other than a gate is read as a circuit; measures were excluded above.
        if (auto* gate = std::get_if<Vexil3::QGate>(&node))
            circuit.append_gate(*gate);
        else
            circuit.append_circuit(std::get<Vexil3::QCircuit>(node));
    }
    // Controls are applied before the dagger, and only the dagger flag inverts the circuit.
    circuit.control_in_place(controls);
    if (is_dagger) circuit.dagger_in_place();
    // The folded block is popped before appending, so get_nodes sees the stack without it.
    block_qprog_nodes.pop_back();
    get_nodes().emplace_back(std::in_place_type<Vexil3::QCircuit>, std::move(circuit));
}

void QProgNodeCollector::call_gate_factory(const std::string& name, const std::vector<size_t>& qubits,
                                           const std::vector<double>& params) {
    const auto found = create_gate_funs.find(name);
    // A supported name without a factory entry throws out_of_range here, which add_qgate then
    // rewraps.
    if (found == create_gate_funs.end()) throw std::out_of_range("unordered_map::at: key not found");
    found->second(qubits, params);
}

void QProgNodeCollector::append_gate(Vexil3::QGate gate) {
    get_nodes().emplace_back(std::in_place_type<Vexil3::QGate>, std::move(gate));
}

}  // namespace VexilCompiler
