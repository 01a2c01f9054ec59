// The layer loop: each layer's operations placed, the wires evened out, a gap
// column added, and the picture wrapped into a new block of segments when the
// first wire has grown past the line width.

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "Visualization/DrawPicture.h"

namespace Vexil3 {

namespace {

// Layers that must follow a layer before the picture may wrap after it.
constexpr int kLayersAfterWrap = 3;
// Bytes of a wire's label repeated at the start of every further block.
constexpr size_t kWrapNameBytes = 9;

int longest_current(const WireMap& wires) {
    int longest = -1;
    for (const auto& [key, list] : wires) longest = std::max(longest, list.back()->length());
    return longest;
}

}  // namespace

void DrawPicture::draw_by_layer() {
    DrawByLayer visitor(*this);
    int remaining = static_cast<int>(m_layers.size());
    for (auto& layer : m_layers) {
        for (QProgOperation& operation : layer) {
            switch (operation.index()) {
                case 0: visitor.handle_gate_node(operation); break;
                case 1: visitor.handle_circuit_node(operation); break;
                case 2: break;
                case 3: visitor.handle_measure_node(operation); break;
                case 4: visitor.handle_prog_node(operation); break;
                default: throw std::invalid_argument("Unknown QProgNodeType");
            }
        }
        updateTextPicLen();
        append_layer_line();
        if (remaining > kLayersAfterWrap) auto_wrap();
        --remaining;
    }
    mergeLine();
}

void DrawPicture::updateTextPicLen() {
    const int longest = longest_current(m_quantum_wires);
    for (auto& [key, list] : m_quantum_wires) list.back()->pad_to(longest);
    m_text_len = longest;
}

void DrawPicture::append_column(DrawBox& box) {
    const int longest = longest_current(m_quantum_wires);
    for (auto& [key, list] : m_quantum_wires) list.back()->append_box(box, longest);
}

void DrawPicture::append_layer_line() {
    LayerLine gap;
    append_column(gap);
}

void DrawPicture::append_wrap_line() {
    WrapLine wrap;
    append_column(wrap);
}

void DrawPicture::auto_wrap() {
    if (m_line_width == 0 || m_quantum_wires.empty()) return;
    if (static_cast<std::uint32_t>(m_quantum_wires.begin()->second.back()->length()) <= m_line_width) return;
    append_wrap_line();
    auto start_segment = [](WireSegments& list, std::shared_ptr<Wire> segment) {
        const std::string name = list.front()->mid().substr(0, kWrapNameBytes);
        segment->set_name(name, name.size());
        list.push_back(std::move(segment));
    };
    for (auto& [key, list] : m_quantum_wires) start_segment(list, std::make_shared<QuantumWire>());
    for (auto& [key, list] : m_class_wires) start_segment(list, std::make_shared<ClassWire>());
}

void DrawPicture::append_time_sequence_line() {
    const int longest = longest_current(m_quantum_wires);
    // The first wire shows the number; the others, and the box once used, a ":" column.
    TimeSequenceLine numbered;
    numbered.set_time_sequence(m_time_sequence);
    TimeSequenceLine plain;
    plain.set_length(1);
    bool first = true;
    for (auto& [key, list] : m_quantum_wires) {
        list.back()->append_box(first ? numbered : plain, longest);
        first = false;
    }
}

// ---- choosing a placement -----------------------------------------------------------

namespace {

bool in_range(GateType kind, GateType first, GateType last) { return kind >= first && kind <= last; }

}  // namespace

void DrawByLayer::handle_measure_node(QProgOperation& operation) {
    m_picture->appendMeasure(operation.get<QMeasure>());
}

void DrawByLayer::handle_gate_node(QProgOperation& operation) {
    const QGate& gate = operation.get<QGate>();
    std::string name = gate.name();
    std::vector<size_t> targets = gate.target_qubits();
    std::vector<size_t> controls = gate.control_qubits();
    const GateType kind = gate.gate_type();

    // A barrier is drawn by its kind, whatever its dagger flag makes of its label.
    if (kind == BARRIER) {
        m_picture->append_barrier_gate("BARRIER", targets, controls);
        return;
    }
    if (m_picture->param_show()) DrawPicture::append_gate_param(name, operation);

    if (targets.size() == 1) {
        m_picture->append_single_gate(name, targets, controls);
    } else if (targets.size() == 2 && in_range(kind, CNOT, CP)) {
        const size_t target = targets.back();
        targets.pop_back();
        m_picture->append_ctrl_gate(name, target, targets, controls);
    } else if (targets.size() == 2 && in_range(kind, ISWAP, SWAP)) {
        m_picture->append_swap_gate(name, targets, controls);
    } else if (targets.size() == 2) {
        // Two-qubit kinds of their own (MS to RZX, ORACLE) and any other kind on
        // two targets are one two-wire box.
        m_picture->append_double_gate(name, targets);
    } else if (!targets.empty()) {
        m_picture->append_oracle_gate(name, targets);
    }
}

namespace {

// A nested circuit or program drawn as one box labelled with its name.
void draw_nested(DrawPicture& picture, const std::string& name, std::vector<size_t> qubits,
                 std::vector<size_t> controls) {
    std::sort(qubits.begin(), qubits.end());
    std::sort(controls.begin(), controls.end());
    if (qubits.size() == 2) picture.append_double_gate(name, qubits);
    else if (qubits.size() == 1) picture.append_single_gate(name, qubits, controls);
    else if (!qubits.empty()) picture.append_oracle_gate(name, qubits);
}

}  // namespace

void DrawByLayer::handle_circuit_node(QProgOperation& operation) {
    const QCircuit& circuit = operation.get<QCircuit>();
    draw_nested(*m_picture, circuit.name, circuit.target_qubits(), circuit.control_qubits());
}

void DrawByLayer::handle_prog_node(QProgOperation& operation) {
    const QProg& prog = operation.get<QProg>();
    draw_nested(*m_picture, prog.name, prog.qubits(), {});
}

void GetUsedQubits::handle_measure_node(QProgOperation& operation) {
    m_qubits->push_back(operation.get<QMeasure>().get_qubit());
}

void GetUsedQubits::handle_gate_node(QProgOperation& operation) {
    const QGate& gate = operation.get<QGate>();
    for (size_t q : gate.qubits()) m_qubits->push_back(q);
    for (size_t q : gate.control_qubits()) m_qubits->push_back(q);
}

void GetUsedQubits::handle_circuit_node(QProgOperation& operation) {
    const QCircuit& circuit = operation.get<QCircuit>();
    for (size_t q : circuit.qubits()) m_qubits->push_back(q);
    for (size_t q : circuit.control_qubits()) m_qubits->push_back(q);
}

void GetUsedQubits::handle_prog_node(QProgOperation& operation) {
    std::cout << "handle_prog_node" << std::endl;
    for (size_t q : operation.get<QProg>().qubits()) m_qubits->push_back(q);
}

}  // namespace Vexil3
