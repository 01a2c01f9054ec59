// Construction, copy and move of the circuit DAG, and its conversions from
// and to circuits and programs.

#include "Transpiler/DAGQCircuit.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

namespace Vexil3 {

namespace {

// A program's measurement as the Measure gate that stands for it in a DAG:
// the qubit as target, the classical bit as the one parameter.
QGate measure_gate(const QMeasure& measure) {
    // The classical bit index travels as the gate's one parameter, a double; measurement_of
    // truncates it back, so cbit 3 becomes 3.0 and then 3 again.
    return QGate(Measure, {measure.get_qubit()}, {static_cast<double>(measure.get_cbit().index)});
}

QMeasure measurement_of(const QGate& gate) {
    // A Measure node built some other way may lack a target or a parameter; it is refused here
    // rather than read out of range.
    if (gate.m_targets.empty() || gate.m_parameters.empty())
        throw std::runtime_error("DAGQCircuit::to_qprog: a Measure node needs a qubit and a classical bit.");
    return QMeasure(Qubit{gate.m_targets.front()}, CBit{0, static_cast<size_t>(gate.m_parameters.front())});
}

// Used by add_program only when refuse_many_controls is set: a gate with five controls passes, one
// with six throws.
constexpr size_t kMaxControls = 5;

// Recurses into nested programs but not into circuits, so a Kraus operation is found at any
// program depth.
bool holds_kraus(const QProg& prog) {
    return std::any_of(prog.operation_list.begin(), prog.operation_list.end(), [](const QProgOp& operation) {
        const auto* nested = std::get_if<QProg>(&operation);
        return std::holds_alternative<Karus>(operation) || (nested && holds_kraus(*nested));
    });
}

}  // namespace

DAGQCircuit::DAGQCircuit() { m_node_table.reserve(kReservedNodes); }

DAGQCircuit::DAGQCircuit(const QCircuit& circuit) : DAGQCircuit() { from_circuit(circuit, false); }

// The table is sized to m_next_index and filled with nulls, so indices of erased nodes stay empty
// and every node keeps its index. Nodes are created first and relinked in a second pass, because a
// neighbour may stand later in the list and has no copy until the first pass ends.
DAGQCircuit::DAGQCircuit(const DAGQCircuit& other)
    : m_node_table(other.m_next_index, nullptr),
      m_next_index(other.m_next_index),
      m_circuit(other.m_circuit),
      m_circuit_dirty(other.m_circuit_dirty),
      m_init_mapping(other.m_init_mapping) {
    for (const DAGNode& source : other.m_nodes) {
        DAGNode& copy = m_nodes.emplace_back(source.index, source.gate);
        copy.m_position = std::prev(m_nodes.end());
        m_node_table[copy.index] = &copy;
    }
    auto relink = [&](const std::list<DAGNode*>& from, std::list<DAGNode*>& to) {
        for (const DAGNode* neighbour : from) to.push_back(m_node_table[neighbour->index]);
    };
    auto copy = m_nodes.begin();
    for (const DAGNode& source : other.m_nodes) {
        relink(source.pre_nodes, copy->pre_nodes);
        relink(source.post_nodes, copy->post_nodes);
        ++copy;
    }
}

// A moved std::list keeps its elements where they are, so node pointers and
// the nodes' list positions stay valid.
DAGQCircuit::DAGQCircuit(DAGQCircuit&& other) noexcept
    : m_measure_gates(std::move(other.m_measure_gates)),
      m_nodes(std::move(other.m_nodes)),
      m_node_table(std::move(other.m_node_table)),
      m_next_index(other.m_next_index),
      m_circuit(std::move(other.m_circuit)),
      m_circuit_dirty(other.m_circuit_dirty),
      m_init_mapping(std::move(other.m_init_mapping)),
      m_is_mapped(other.m_is_mapped) {
    // The source is left empty, with index 0 next and a stale circuit cache.
    other.reset_nodes();
}

DAGQCircuit& DAGQCircuit::operator=(const DAGQCircuit& other) {
    // The full copy is built before *this changes, so a throwing copy leaves this DAG as it was.
    if (this != &other) *this = DAGQCircuit(other);
    return *this;
}

DAGQCircuit& DAGQCircuit::operator=(DAGQCircuit&& other) noexcept {
    if (this == &other) return *this;
    m_nodes = std::move(other.m_nodes);
    m_node_table = std::move(other.m_node_table);
    m_next_index = other.m_next_index;
    m_init_mapping = std::move(other.m_init_mapping);
    m_circuit = std::move(other.m_circuit);
    m_circuit_dirty = other.m_circuit_dirty;
    other.reset_nodes();
    return *this;
}

// Indices restart at 0, and the dirty flag makes the next circuit() call rebuild from the empty
// node list.
void DAGQCircuit::reset_nodes() {
    m_nodes.clear();
    m_node_table.clear();
    m_next_index = 0;
    m_circuit_dirty = true;
}

void DAGQCircuit::clear() { reset_nodes(); }

void DAGQCircuit::from_circuit(const QCircuit& circuit, bool expand) {
    // Gates are taken before the reset, so if gate_operations throws the old nodes survive. Nodes
    // get no edges here; build() creates them.
    std::vector<QGate> gates = circuit.gate_operations(expand);
    reset_nodes();
    // clear() keeps capacity, so this reserve matters only when the table was moved out.
    if (m_node_table.capacity() < kReservedNodes) m_node_table.reserve(kReservedNodes);
    for (QGate& gate : gates) emplace_node(m_nodes.end(), std::move(gate));
}

void DAGQCircuit::from_qprog(const QProg& prog, bool /*unused*/, bool refuse_many_controls) {
    // Checked before the reset, so a refused program leaves the DAG untouched.
    if (holds_kraus(prog))
        throw std::runtime_error(
            "DAGQCircuit::from_qprog: the program holds a Kraus operation, which a circuit DAG cannot hold.");
    reset_nodes();
    try {
        add_program(prog, refuse_many_controls);
    } catch (...) {
        // Any failure part way, such as a gate with too many controls, leaves an empty DAG rather
        // than a partial one.
        reset_nodes();
        throw;
    }
}

// The program's operations in flattened order, nested circuits and programs
// opened in place.
void DAGQCircuit::add_program(const QProg& prog, bool refuse_many_controls) {
    // The control limit applies to plain gates and to gates from nested circuits, never to
    // measurements.
    auto add_gate = [&](QGate gate) {
        if (refuse_many_controls && gate.m_controls.size() > kMaxControls)
            throw std::runtime_error("Your circuit contains control gates with more than 5 qubits.");
        emplace_node(m_nodes.end(), std::move(gate));
    };
    for (const QProgOp& operation : prog.operation_list) {
        if (const auto* gate = std::get_if<QGate>(&operation)) {
            add_gate(*gate);
        } else if (const auto* measure = std::get_if<QMeasure>(&operation)) {
            // The measurement stays recorded in m_measure_gates besides its node copy.
            m_measure_gates.push_back(measure_gate(*measure));
            emplace_node(m_nodes.end(), m_measure_gates.back());
        } else if (const auto* circuit = std::get_if<QCircuit>(&operation)) {
            for (QGate& gate : circuit->gate_operations(false)) add_gate(std::move(gate));
        } else if (const auto* nested = std::get_if<QProg>(&operation)) {
            add_program(*nested, refuse_many_controls);
        }
    }
}

QProg DAGQCircuit::to_qprog() const {
    QProg prog;
    prog.operation_list.reserve(m_nodes.size());
    for (const DAGNode& node : m_nodes) {
        // Measure nodes become measurements again, so a program read by from_qprog comes back with
        // its measurements rather than Measure gates.
        if (node.gate.gate_type() == Measure) prog.append(measurement_of(node.gate));
        else prog.append(node.gate);
    }
    return prog;
}

QCircuit& DAGQCircuit::circuit() {
    // Rebuilt only after a node change set the dirty flag. Edits made through the returned
    // reference do not reach the nodes and are lost at the next rebuild.
    if (m_circuit_dirty) {
        m_circuit = QCircuit();
        for (const DAGNode& node : m_nodes) m_circuit.append_gate(node.gate);
        m_circuit_dirty = false;
    }
    return m_circuit;
}

std::vector<QGate> DAGQCircuit::gate_list() const {
    std::vector<QGate> gates;
    gates.reserve(m_nodes.size());
    for (const DAGNode& node : m_nodes) gates.push_back(node.gate);
    return gates;
}

}  // namespace Vexil3
