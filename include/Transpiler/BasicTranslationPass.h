#pragma once
// Basis translation: every gate rewritten into a chosen set of basic gate
// kinds through the chains of the equivalence library, optionally with runs
// of one-qubit gates merged into single U4 gates, and an RPhi/CZ mode that
// carries Z rotations as per-qubit phases.
//
// Outputs are built apart and written only when the whole translation
// succeeded: a failing call leaves its DAG or program as it was.

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/DecomposeToRPhi.h"
#include "Transpiler/EquivalenceLibrary.h"
#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class BasicTranslationPass : public TranspilationPass {
public:
    BasicTranslationPass(const std::string& name, int option);

    // A one-qubit gate with one control becomes a two-qubit kind: X -> CNOT,
    // Z -> CZ, P -> CP, U4 -> CU (new gates on (control, target) keeping the
    // dagger flag); Y, X1, ..., U3 take the kinds 38..52 in place. Gates
    // without controls and other kinds stay. More than two qubits with
    // controls: "BasicTranslationPass only supports one and two qubit gates."
    void handle_control(QGate& gate) const;

    // Translates every node into the parameter's basic kinds (Measure and
    // BARRIER kept); the DAG ends with one node per output gate, in circuit
    // order, indices from 0 and no edges. An empty basis leaves it untouched.
    // Ten worker threads from 2001 gates on.
    void operate(DAGQCircuit& dag, const TranspilationParameter& parameter) const override;
    // Withdrawn: "DAGQCircuit BasicTranslationPass::operate() has been deprecated".
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& parameter) const override;
    // Appends the DAG's gates to `prog`: gates on two or more qubits
    // translated into `basic_gates`, one-qubit gates unchanged, Measure gates
    // as measurements. Appends Measure and BARRIER to `basic_gates` itself.
    void operate(DAGQCircuit& dag, QProg& prog, std::vector<GateType>& basic_gates) const;

    // Merges every run of one-qubit gates on a qubit into one U4 translated
    // into `basic_gates`; products that are the identity up to a phase
    // vanish. Nested circuits and programs are flattened; other gates,
    // measurements, Kraus operations and one-qubit BARRIER, ECHO and IDLE
    // flush the runs on their qubits and pass through unchanged.
    void optimization_q1_gate(QProg& prog, const std::vector<GateType>& basic_gates) const;

    // Translates `gates` (after handle_control) into `basic_gates` and appends
    // the result to `out`, Measure gates as measurements. With a level other
    // than 0, one-qubit runs merge into U4 gates (and U4 joins `used`). Up to
    // four worker threads when `count` (gates above CZ) exceeds 2000 or there
    // are more than 20000 gates. An empty basis copies the gates through.
    void merage_and_translation(std::vector<QGate>& gates, QProg& out, std::unordered_set<GateType>& used,
                                unsigned long max_qubit, unsigned long count, const int& level,
                                const std::vector<GateType>& basic_gates) const;
    // As above; when the basis holds both RPHI and CZ, the result is RPHI and
    // CZ gates: one-qubit unitaries split into X1/X and RZ, the RZ carried as
    // phases (decompose_to_RPhi with `compensation` when `compensate`).
    void merage_and_translation(std::vector<QGate>& gates, QProg& out, std::unordered_set<GateType>& used,
                                unsigned long max_qubit, unsigned long count, int level,
                                const std::vector<GateType>& basic_gates, const CompensationMap& compensation,
                                const bool& compensate) const;

    // For a chip of RPHI, virtual RZ and CZ (the basis must hold RPHI and RZ,
    // else an error): `out` receives the gates in CZ and U3, one-qubit runs
    // merged into U3 unless the level is 0; `chip_out` receives their RPHI/CZ
    // form, Z rotations carried as per-qubit phases (decompose_to_RPhi with
    // `compensation` when `compensate`). Returns the chip program's JSON
    // instruction list, qubits numbered from 1, with the given gate times and
    // coupler groups. The fourth time is not used.
    std::string merage_and_translation_to_json(std::vector<QGate>& gates, QProg& out, QProg& chip_out,
                                               std::unordered_set<GateType>& used, unsigned long max_qubit,
                                               unsigned long count, int level,
                                               const std::vector<GateType>& basic_gates,
                                               const CompensationMap& compensation, const bool& compensate,
                                               int single_time, int double_time, int echo_time, int,
                                               const std::map<std::pair<size_t, size_t>, int>& groups) const;

    const EquivalenceLibrary& library() const { return m_library; }

private:
    struct MergeOptions;
    // The DAG's gates after handle_control, their kinds added to `kinds`.
    std::vector<QGate> handled_gates(const DAGQCircuit& dag, GateKindSet& kinds) const;
    void merge_and_translate(const std::vector<QGate>& gates, QProg& out, std::unordered_set<GateType>& used,
                             size_t max_qubit, size_t count, const MergeOptions& options) const;

    EquivalenceLibrary m_library;
};

}  // namespace Vexil3

// Gate kinds offered to users of the library; no operation consults them.
extern const std::set<Vexil3::GateType> support_set;  // H, X, Y, Z, RX, RY, RZ, P, U1
extern const std::set<Vexil3::GateType> merge_set;    // X1, Y1, Z1, RX, RY, RZ, P, U1
