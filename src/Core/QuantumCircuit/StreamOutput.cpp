// Circuits and programs on output streams: their text drawings.

#include <ostream>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/DrawPicture.h"

namespace Vexil3 {

namespace {

struct DrawOptions {
    bool param_show;
    std::uint32_t line_width;
};

// The options are read on every print, so a change made between prints takes effect.
DrawOptions read_print_options() {
    const int param_show = VexilOptions::cout_options["param_show"];
    const int line_width = VexilOptions::cout_options["linewidth"];
    return {param_show != 0, static_cast<std::uint32_t>(line_width)};
}

// An option map with the single key "all", passed to each DrawPicture.
std::map<std::string, int> open_everything() { return {{"all", 1}}; }

std::string draw(DrawPicture& picture, bool param_show, std::vector<size_t>& qubits, std::vector<size_t>& cbits) {
    picture.set_param_show(param_show);
    // An empty qubit list becomes qubit 0, so an empty circuit still draws one wire.
    if (qubits.empty()) qubits = {0};
    picture.init(qubits, cbits);
    picture.draw_by_layer();
    return picture.present("");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const QProg& prog) {
    const DrawOptions options = read_print_options();
    // The program is flattened before it is drawn.
    DrawPicture picture(prog.flatten(), open_everything(), options.line_width);
    std::vector<size_t> qubits = prog.qubits();
    std::vector<size_t> cbits = prog.cbits();
    return out << draw(picture, options.param_show, qubits, cbits);
}

std::ostream& operator<<(std::ostream& out, const QCircuit& circuit) {
    const DrawOptions options = read_print_options();
    QCircuit copy;
    // The drawing is made from a new circuit that holds only the gates returned by
    // gate_operations(false).
    for (const QGate& gate : circuit.gate_operations(false)) copy.append_gate(gate);
    DrawPicture picture(copy, open_everything(), options.line_width);
    std::vector<size_t> qubits = circuit.qubits();
    // The qubits of the control segments are added to the list of wires to draw.
    if (!circuit.control_segments.empty()) {
        const std::vector<size_t> controls = circuit.control_qubits();
        qubits.insert(qubits.end(), controls.begin(), controls.end());
    }
    // The same list is passed as both the qubits and the cbits.
    return out << draw(picture, options.param_show, qubits, qubits);
}

}  // namespace Vexil3
