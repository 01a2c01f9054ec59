// Gate statements: the gate keywords grouped by their operands and parameter
// counts, and the three statement forms that read them.

#include <optional>
#include <stdexcept>

#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerTessarIR {

using Kind = CompilerParser::Token::Kind;

namespace {

// How many qubit operands a gate takes: one (or the whole register), two or three.
enum class Operands { Single, Double, Triple };

struct GateClass {
    Operands operands;
    // The exact number of values in the gate's parenthesized parameter list, 0 meaning no list.
    std::size_t parameters;
};

// Every gate keyword with its class. A single gate takes one index or the
// whole register; double and triple gates take distinct indices.
std::optional<GateClass> gate_class(Kind kind) {
    // Keywords not listed yield nullopt, which lets the caller try the other statement kinds.
    switch (kind) {
        case Kind::KwECHO: case Kind::KwH: case Kind::KwX: case Kind::KwT: case Kind::KwS: case Kind::KwY:
        case Kind::KwZ: case Kind::KwX1: case Kind::KwY1: case Kind::KwZ1: case Kind::KwI:
            return GateClass{Operands::Single, 0};
        case Kind::KwP: case Kind::KwRX: case Kind::KwRY: case Kind::KwRZ: case Kind::KwU1: case Kind::KwIDLE:
            return GateClass{Operands::Single, 1};
        case Kind::KwU2: case Kind::KwRPhi:
            return GateClass{Operands::Single, 2};
        case Kind::KwU3:
            return GateClass{Operands::Single, 3};
        case Kind::KwU4:
            return GateClass{Operands::Single, 4};
        case Kind::KwCNOT: case Kind::KwCZ: case Kind::KwISWAP: case Kind::KwSQISWAP: case Kind::KwSWAP:
            return GateClass{Operands::Double, 0};
        case Kind::KwCRX: case Kind::KwCRY: case Kind::KwCRZ: case Kind::KwISWAPTHETA: case Kind::KwCR:
        case Kind::KwCP: case Kind::KwRXX: case Kind::KwRYY: case Kind::KwRZZ: case Kind::KwRZX:
            return GateClass{Operands::Double, 1};
        case Kind::KwCU:
            return GateClass{Operands::Double, 4};
        case Kind::KwTOFFOLI:
            return GateClass{Operands::Triple, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace

bool IRQProgNodeCollectorParser::try_parse_quantum_gate_declaration() {
    // Returns false without consuming anything when the current token is not a gate keyword.
    const std::optional<GateClass> found = gate_class(current().kind);
    if (!found) return false;
    switch (found->operands) {
        case Operands::Single: return parse_single_gate(found->parameters);
        case Operands::Double: return parse_double_gate(found->parameters);
        case Operands::Triple: return parse_triple_gate();
    }
    return false;
}

std::string IRQProgNodeCollectorParser::gate_name() {
    // The keyword is copied before scan moves past it; its text from irKindNames is the name the
    // collector later checks against its supported names.
    const Token keyword = current();
    scan();
    return keyword.toString(irKindNames);
}

std::vector<double> IRQProgNodeCollectorParser::parse_parameters(std::size_t count) {
    // Parameters follow the operands after a comma and sit in parentheses, e.g. U3 q[0], (a, b, c)
    // with count 3; a list of a different length fails at the next expect.
    expect(Kind::Comma);
    expect(Kind::LParen);
    std::vector<double> params;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) expect(Kind::Comma);
        // Each value is evaluated now with getFP and stored as a double.
        params.push_back(parseExpression()->getFP());
    }
    expect(Kind::RParen);
    return params;
}

void IRQProgNodeCollectorParser::add_on_all_qubits(const std::string& name, const std::vector<double>& params,
                                                   const Token& q) {
    check_all_qubits_form(q);
    // One gate per declared qubit, each with the same parameter values; the size check runs before
    // any gate is added.
    for (std::size_t qubit = 0; qubit < collector.get_qubits_size(); ++qubit) collector.add_qgate(name, {qubit}, params);
}

bool IRQProgNodeCollectorParser::parse_single_gate(std::size_t parameters) {
    const std::string name = gate_name();
    const Token q = expect(Kind::KwQ);
    if (parameters > 0) {
        // With parameters only one operand is allowed: q[i] applies the gate to i, a bare q
        // applies it to every qubit.
        std::optional<std::uint64_t> index;
        if (current().kind == Kind::LBracket) index = parse_index();
        const std::vector<double> params = parse_parameters(parameters);
        if (index)
            collector.add_qgate(name, {*index}, params);
        else
            add_on_all_qubits(name, params, q);
        return true;
    }
    // Without parameters: a list of operands, each an index or the whole
    // register; a list that begins with the whole register ends there.
    if (current().kind != Kind::LBracket) {
        add_on_all_qubits(name, {}, q);
        return true;
    }
    // The first operand's q was consumed at the top, so only its bracket is read here; each later
    // operand repeats q.
    collector.add_qgate(name, {parse_index()}, {});
    while (current().kind == Kind::Comma) {
        scan();
        const Token operand = expect(Kind::KwQ);
        if (current().kind == Kind::LBracket)
            collector.add_qgate(name, {parse_index()}, {});
        else
            add_on_all_qubits(name, {}, operand);
    }
    return true;
}

bool IRQProgNodeCollectorParser::parse_double_gate(std::size_t parameters) {
    const std::string name = gate_name();
    const std::uint64_t first = parse_qbit_index();
    expect(Kind::Comma);
    const std::uint64_t second = parse_qbit_index();
    // Equal indices are rejected before the parameters are read; bounds are checked later by the
    // collector.
    if (first == second)
        throw std::runtime_error(parameters == 0 ? "parse_double_gate_without_parameter: qbit idxs of double gate "
                                                   "should be different. Here, there are same.Exit."
                                                 : "qbit idxs of double gate should be different. Here, there are "
                                                   "same.Exit.");
    // Parameterless double gates have no trailing list, e.g. CNOT q[0], q[1].
    const std::vector<double> params = parameters > 0 ? parse_parameters(parameters) : std::vector<double>{};
    collector.add_qgate(name, {first, second}, params);
    return true;
}

bool IRQProgNodeCollectorParser::parse_triple_gate() {
    const std::string name = gate_name();
    const std::uint64_t first = parse_qbit_index();
    expect(Kind::Comma);
    const std::uint64_t second = parse_qbit_index();
    expect(Kind::Comma);
    const std::uint64_t third = parse_qbit_index();
    // All three pairs are compared, so TOFFOLI q[0], q[1], q[0] is refused.
    if (first == second || first == third || third == second)
        throw std::runtime_error("qbit idxs of triple gate should be different. Here, there are same.");
    collector.add_qgate(name, {first, second, third}, {});
    return true;
}

}  // namespace CompilerTessarIR
