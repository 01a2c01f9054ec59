// Measurement, reset, barrier and assignment statements, and the blocks
// DAGGER, CONTROL, QIF and QWHILE.

#include <stdexcept>
#include <utility>

#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerTessarIR {

using Kind = CompilerParser::Token::Kind;

// Counts the open blocks for as long as one is being read.
class IRQProgNodeCollectorParser::BlockGuard {
public:
    // Checks the depth before counting this block, so with kMaxBlockDepth at N the block that
    // would be level N+1 is refused at its keyword token; error throws, so the count never passes
    // the limit.
    BlockGuard(IRQProgNodeCollectorParser& parser, const Token& keyword) : parser(parser) {
        if (parser.blockDepth >= kMaxBlockDepth)
            parser.error(keyword, "nesting deeper than " + std::to_string(kMaxBlockDepth) + " levels");
        ++parser.blockDepth;
    }
    // The destructor undoes the count on every exit, including an exception thrown from the
    // block's body, so the depth stays balanced.
    ~BlockGuard() { --parser.blockDepth; }
    // Copying is deleted so each increment is paired with exactly one decrement.
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;

private:
    IRQProgNodeCollectorParser& parser;
};

bool IRQProgNodeCollectorParser::parse_measure_statement() {
    expect(Kind::KwMEASURE);
    // The q token is kept as the error position for the all-qubits check.
    const Token q = expect(Kind::KwQ);
    // Indexed form, e.g. MEASURE q[1], c[0]: the qubit index is read before the comma and the
    // classical index after it; both are bounds-checked by the collector.
    if (current().kind == Kind::LBracket) {
        const std::uint64_t qubit = parse_index();
        expect(Kind::Comma);
        expect(Kind::KwC);
        collector.add_measure_literal(qubit, parse_index());
        return true;
    }
    expect(Kind::Comma);
    expect(Kind::KwC);
    // The whole-register form MEASURE q, c pairs qubit i with cbit i, so the two declared totals
    // must match; with 3 of each it adds measures 0 to 0, 1 to 1 and 2 to 2.
    if (collector.get_qubits_size() != collector.get_cbits_size())
        throw std::runtime_error(
            "Error: For \"MEASURE q c\", qbits' total num should be same as cbits'. Here, they are different.");
    check_all_qubits_form(q);
    for (std::size_t i = 0; i < collector.get_cbits_size(); ++i) collector.add_measure_literal(i, i);
    return true;
}

bool IRQProgNodeCollectorParser::parse_reset_statement() {
    expect(Kind::KwRESET);
    expect(Kind::KwQ);
    std::uint64_t first = 0;
    if (current().kind == Kind::LBracket) {
        first = parse_index();
        while (current().kind == Kind::Comma) {
            scan();
            parse_qbit_index();
        }
    }
    collector.add_reset_literal(first);
}

bool IRQProgNodeCollectorParser::parse_barrier_statement() {
    expect(Kind::KwBARRIER);
    const Token q = expect(Kind::KwQ);
    std::vector<std::size_t> qubits;
    // The q is already consumed, so the first operand may be only its bracket; each later operand
    // is a full q[i] after a comma, so BARRIER q[0], q[2] gives {0, 2}.
    if (current().kind == Kind::LBracket) qubits.push_back(parse_index());
    while (current().kind == Kind::Comma) {
        scan();
        qubits.push_back(parse_qbit_index());
    }
    // An empty list means the bare BARRIER q form, which covers every declared qubit.
    if (qubits.empty()) {
        check_all_qubits_form(q);
        collector.add_barrier_all_qbit();
    } else {
        collector.add_barrier_literal(qubits);
    }
    return true;
}

bool IRQProgNodeCollectorParser::parse_assign_statement() {
    // Classical bits hold no values here: the statement is checked and evaluated only.
    expect(Kind::KwC);
    (void)parse_index();
    expect(Kind::Equals);
    (void)parseExpression()->getFP();
    return true;
}

std::vector<std::size_t> IRQProgNodeCollectorParser::parse_controlbit_list() {
    std::vector<std::size_t> controls;
    do {
        if (!controls.empty()) scan();
        // Each control is either q[i] or an expression read as an unsigned integer; the scan
        // before every element but the first steps over the comma that kept the loop going, so
        // CONTROL q[0], 2 gives {0, 2}.
        controls.push_back(current().kind == Kind::KwQ ? parse_qbit_index() : parseExpression()->getUInt());
    } while (current().kind == Kind::Comma);
    return controls;
}

void IRQProgNodeCollectorParser::parse_braced_body() {
    expect(Kind::LBrace);
    parse_body();
    expect(Kind::RBrace);
}

bool IRQProgNodeCollectorParser::parse_control_statement() {
    // The guard is built before the keyword is consumed so a depth error points at CONTROL itself.
    const BlockGuard guard(*this, current());
    expect(Kind::KwCONTROL);
    const std::vector<std::size_t> controls = parse_controlbit_list();
    // A new block collects the body's nodes so end_add_block_qprog_nodes can fold exactly them
    // into one controlled circuit.
    collector.start_add_block_qprog_nodes();
    // Two closing forms are accepted: a braced body, or a body ended by ENDCONTROL.
    if (current().kind == Kind::LBrace) {
        parse_braced_body();
    } else {
        parse_body();
        expect(Kind::KwENDCONTROL);
    }
    collector.end_add_block_qprog_nodes(controls, false);
    return true;
}

bool IRQProgNodeCollectorParser::parse_dagger_statement() {
    const BlockGuard guard(*this, current());
    expect(Kind::KwDAGGER);
    collector.start_add_block_qprog_nodes();
    if (current().kind == Kind::LBrace) {
        parse_braced_body();
    } else {
        parse_keyword_body(Kind::KwENDDAGGER, "Error: IRQProgNodeCollectorParser::parse_dagger_statement.");
    }
    // No controls and the dagger flag set: the block becomes one inverted circuit.
    collector.end_add_block_qprog_nodes({}, true);
    return true;
}

template <typename Branch>
void IRQProgNodeCollectorParser::parse_branch(bool taken, Branch&& branch) {
    // A taken branch parses straight into the current block, so its nodes stay with the
    // surrounding code.
    if (taken) {
        branch();
        return;
    }
    // Nothing of a branch not taken stays: neither its nodes nor its declarations.
    const std::size_t qubits = collector.get_qubits_size();
    const std::size_t cbits = collector.get_cbits_size();
    // The scratch block catches the untaken branch's nodes so the discard removes exactly those;
    // the totals are restored afterwards because a QINIT or CREG inside may have changed them.
    collector.start_add_block_qprog_nodes();
    branch();
    collector.discard_block_qprog_nodes();
    collector.set_qbit_total(qubits);
    collector.set_cbit_total(cbits);
}

bool IRQProgNodeCollectorParser::parse_qif_statement() {
    const BlockGuard guard(*this, current());
    expect(Kind::KwQIF);
    // The condition is evaluated while parsing, so only one branch ever reaches the program; the
    // other is still parsed and checked.
    const bool condition = parseExpression()->getBool();
    if (current().kind != Kind::LBrace) {
        // Keyword form: the then-branch runs to "ENDQIF" and has no else-branch.
        parse_branch(condition, [&] {
            parse_keyword_body(Kind::KwENDQIF, "Error: IRQProgNodeCollectorParser::parse_qif_statement.");
        });
        return true;
    }
    parse_branch(condition, [&] { parse_braced_body(); });
    // Only the braced form may take an ELSE.
    if (current().kind != Kind::KwELSE) return true;
    scan();
    // The else-branch is kept exactly when the condition is false; it may be braced or end with
    // ENDQIF.
    parse_branch(!condition, [&] {
        if (current().kind == Kind::LBrace) {
            parse_braced_body();
        } else {
            parse_body();
            expect(Kind::KwENDQIF);
        }
    });
    return true;
}

bool IRQProgNodeCollectorParser::parse_qwhile_statement() {
    // The keyword is copied before it is consumed so the always-true error can point at it.
    const Token keyword = current();
    const BlockGuard guard(*this, keyword);
    expect(Kind::KwQWHILE);
    // error throws, so a true condition ends parsing here.
    if (parseExpression()->getBool())
        error(keyword, "QWHILE condition is always true: the loop never ends");
    // A false condition: the body is checked and never runs.
    parse_branch(false, [&] {
        if (current().kind == Kind::LBrace) {
            parse_braced_body();
        } else {
            parse_keyword_body(Kind::KwENDQWHILE, "Error: IRQProgNodeCollectorParser::parse_qwhile_statement. ");
        }
    });
    return true;
}

}  // namespace CompilerTessarIR
