#pragma once
// The nesting of circuits and programs: its bound, its depth, and the
// flattening of a nested circuit into gates in one pass.
//
// Appends refuse a nesting deeper than kMaxNestingDepth levels, so every
// walker may recurse once per level.

#include <cstddef>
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

// Appends to `out` the gates of `circuit` with its segments applied at every
// depth, under `outer_controls` and, when `dagger`, as its adjoint; with
// only_two_qubit only gates on exactly two qubits (controls counted). Each
// gate is copied once, so the time is linear in the circuit's size.
// The same into a new list, reserved to the gate count first.
std::vector<QGate> flat_gates(const QCircuit& circuit, bool only_two_qubit);

void append_flat_gates(const QCircuit& circuit, const std::vector<std::size_t>& outer_controls, bool dagger,
                       bool only_two_qubit, std::vector<QGate>& out);

}  // namespace Vexil3
