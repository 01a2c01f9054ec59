#pragma once
// The nesting of circuits and programs: its bound, its depth, and the
// flattening of a nested circuit into gates in one pass.
//
// Appends refuse a nesting deeper than kMaxNestingDepth levels, so every
// walker may recurse once per level.

#include <cstddef>
#include <functional>
#include <vector>

namespace Vexil3 {

class QCircuit;
class QGate;
class QProg;

inline constexpr std::size_t kMaxNestingDepth = 1024;

// Levels of circuits and programs, the outermost counted: 1 without nesting.
std::size_t nesting_depth(const QCircuit& circuit);
std::size_t nesting_depth(const QProg& prog);

// Refuses a nesting of `depth` levels beyond the bound, naming `owner`.
void check_nesting_depth(std::size_t depth, const char* owner);

// Called for each gate of a nested circuit in the order of its flat form:
// the gate as it stands in its circuit, the controls that the circuits
// enclosing it add (the innermost segment's first) and whether it is applied
// as its adjoint.
using FlatGateVisitor =
    std::function<void(const QGate& gate, const std::vector<std::size_t>& enclosing_controls, bool dagger)>;

// Walks the gates of `circuit` with its segments applied at every depth,
// under `outer_controls` and, when `dagger`, as its adjoint. The time is
// linear in the circuit's size.
void visit_flat_gates(const QCircuit& circuit, const std::vector<std::size_t>& outer_controls, bool dagger,
                      const FlatGateVisitor& visit);

// The gate as the flat form holds it: the enclosing controls added, the
// adjoint taken when `dagger`.
QGate flat_gate(const QGate& gate, const std::vector<std::size_t>& enclosing_controls, bool dagger);

// Appends to `out` the flat form of `circuit` (as visit_flat_gates walks it);
// with only_two_qubit only gates on exactly two qubits (controls counted).
// Each gate is copied once.
void append_flat_gates(const QCircuit& circuit, const std::vector<std::size_t>& outer_controls, bool dagger,
                       bool only_two_qubit, std::vector<QGate>& out);

// The same into a new list, reserved to the gate count first.
std::vector<QGate> flat_gates(const QCircuit& circuit, bool only_two_qubit);

}  // namespace Vexil3
