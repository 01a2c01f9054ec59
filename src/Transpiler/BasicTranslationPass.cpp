// The basic translation pass: controlled one-qubit gates as two-qubit kinds,
// and the two DAG operations.

#include "Transpiler/BasicTranslationPass.h"

#include <stdexcept>

#include "ChunkedTranslation.h"

const std::set<Vexil3::GateType> support_set{Vexil3::H,  Vexil3::X,  Vexil3::Y, Vexil3::Z, Vexil3::RX,
                                             Vexil3::RY, Vexil3::RZ, Vexil3::P, Vexil3::U1};
const std::set<Vexil3::GateType> merge_set{Vexil3::X1, Vexil3::Y1, Vexil3::Z1, Vexil3::RX,
                                           Vexil3::RY, Vexil3::RZ, Vexil3::P,  Vexil3::U1};

namespace Vexil3 {

namespace {

// What a controlled one-qubit kind becomes: a new two-qubit gate or, for
// the kinds without a two-qubit form, the tag of the controlled kind.
struct ControlledForm {
    // The one-qubit kind to match.
    GateType source;
    // The replacement kind.
    GateType kind;
    // True builds a fresh two-qubit gate through implement; false only retags the existing gate.
    bool new_gate;
};

// Searched in order and the first match wins; kinds not listed are left unchanged by
// handle_control.
constexpr ControlledForm kControlledForms[] = {
    {X, CNOT, true},
    {Z, CZ, true},
    {P, CP, true},
    {U4, CU, true},
    {Y, CONTROLLED_Y, false},
    {X1, CONTROLLED_X1, false},
    {Y1, CONTROLLED_Y1, false},
    {Z1, CONTROLLED_Z1, false},
    {H, CONTROLLED_H, false},
    {T, CONTROLLED_T, false},
    {S, CONTROLLED_S, false},
    {static_cast<GateType>(12), CONTROLLED_UNNAMED_12, false},
    {RX, CONTROLLED_RX, false},
    {RY, CONTROLLED_RY, false},
    {RZ, CONTROLLED_RZ, false},
    {RPHI, CONTROLLED_RPHI, false},
    {U1, CONTROLLED_U1, false},
    {U2, CONTROLLED_U2, false},
    {U3, CONTROLLED_U3, false},
};

const ControlledForm* controlled_form(GateType kind) {
    for (const ControlledForm& form : kControlledForms)
        if (form.source == kind) return &form;
    return nullptr;
}

}  // namespace

BasicTranslationPass::BasicTranslationPass(const std::string& name, int option)
    : TranspilationPass(name, option), m_library(EquivalenceLibrary::get_std_library()) {}

void BasicTranslationPass::handle_control(QGate& gate) const {
    // Uncontrolled gates are left as they are.
    if (gate.m_controls.empty()) return;
    const std::vector<size_t> qubits = gate.qubits();
    // A gate with two controls has three qubits, so it throws.
    if (qubits.size() > 2) throw std::runtime_error("BasicTranslationPass only supports one and two qubit gates.");
    const ControlledForm* form = controlled_form(gate.gate_type());
    if (form == nullptr) return;
    if (!form->new_gate) {
        gate.m_gate_type = form->kind;
        return;
    }
    const bool dagger = gate.is_dagger();
    // The new gate takes the first two entries of qubits() and the old parameters. The dagger flag
    // is read beforehand because this assignment replaces the gate.
    gate = QGateImplementation::getInstance().implement(form->kind, {qubits[0], qubits[1]}, {}, gate.m_parameters);
    gate.set_dagger(dagger);
}

void BasicTranslationPass::operate(DAGQCircuit& dag, const TranspilationParameter& parameter) const {
    // An empty basis means nothing is translated.
    if (parameter.basic_gates.empty()) return;
    std::vector<GateType> basis = parameter.basic_gates;
    // Measure and BARRIER are added so the search treats them as already in the basis.
    basis.push_back(Measure);
    basis.push_back(BARRIER);
    GateKindSet kinds;
    // Controls are resolved first, so kinds holds the kinds after retagging for the chain search.
    const std::vector<QGate> gates = handled_gates(dag, kinds);
    const TranslationChains chains = m_library.basic_search(kinds, basis);
    const auto translated =
        run_dag_scheme(gates, [&chains](GateSpan slice) { return translate_each(chains, slice); });
    // refill_dag receives the gate count from before translation.
    refill_dag(dag, translated, gates.size());
}

std::vector<QGate> BasicTranslationPass::handled_gates(const DAGQCircuit& dag, GateKindSet& kinds) const {
    std::vector<QGate> gates = dag.gate_list();
    for (QGate& gate : gates) {
        handle_control(gate);
        kinds.insert(gate.gate_type());
    }
    return gates;
}

// Always throws, for any input.
DAGQCircuit BasicTranslationPass::operate(const QCircuit& /*circuit*/, const TranspilationParameter& /*parameter*/) const {
    throw std::runtime_error("DAGQCircuit BasicTranslationPass::operate() has been deprecated");
}

void BasicTranslationPass::operate(DAGQCircuit& dag, QProg& prog, std::vector<GateType>& basic_gates) const {
    if (basic_gates.empty()) return;
    // The caller's vector gains Measure and BARRIER on every call.
    basic_gates.push_back(Measure);
    basic_gates.push_back(BARRIER);

    GateKindSet kinds;
    const std::vector<QGate> gates = handled_gates(dag, kinds);
    const TranslationChains chains = m_library.basic_search(kinds, basic_gates);
    // One-qubit gates and measurements pass; the rest go through their chains.
    auto translate_wide = [&chains](GateSpan slice) {
        std::vector<QGate> output;
        output.reserve(10 * slice.size());
        for (const QGate& gate : slice) {
            // Measurements and one-qubit gates are copied through unchanged.
            if (gate.gate_type() == Measure || gate.qubits_num() == 1) {
                output.push_back(gate);
                continue;
            }
            for (QGate& result : apply_chain(chains, gate)) output.push_back(std::move(result));
        }
        return output;
    };
    // The translated gates are appended to prog; dag itself is not refilled here.
    append_all(prog, run_dag_scheme(gates, translate_wide));
}

}  // namespace Vexil3
