/*
 * Formats pieces of TessarIR text: qubit lists written as q[i], and the QINIT/CREG header.
 */
#include "Core/QuantumCircuit/TessarIRText.h"

#include <algorithm>

#include <fmt/format.h>

namespace Vexil3 {

std::string ir_qubit_list(const std::vector<size_t>& qubits, size_t& max_qubit) {
    std::string text;
    for (size_t i = 0; i < qubits.size(); ++i) {
        if (i) text += ',';
        text += fmt::format("q[{}]", qubits[i]);
        // For example, {0,3} gives "q[0],q[3]" and leaves max_qubit at least 3.
        max_qubit = std::max(max_qubit, qubits[i]);
    }
    return text;
}

std::string ir_header(size_t max_qubit, size_t max_cbit) {
    // Counts are the highest index plus one. For example, a max qubit of 3 and a max cbit of 1
    // give QINIT 4 and CREG 2.
    return fmt::format("QINIT {}\nCREG {}\n", max_qubit + 1, max_cbit + 1);
}

}  // namespace Vexil3
