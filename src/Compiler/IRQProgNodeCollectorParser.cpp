// The TessarIR program loop, the statement step, declarations, the include
// line and the index readers.

#include "Compiler/IRQProgNodeCollectorParser.h"

#include <iostream>
#include <stdexcept>

namespace CompilerTessarIR {

using CompilerParser::StatementList;
using CompilerParser::StatementPtr;
using Kind = CompilerParser::Token::Kind;

namespace {

// Tokens that end a statement list; the loop that owns the list decides what follows.
bool is_closing(Kind kind) {
    // EndOfFile counts as closing so an unclosed block body stops at the end of input and fails at
    // its closing check instead of looping.
    switch (kind) {
        case Kind::KwENDDAGGER:
        case Kind::KwENDCONTROL:
        case Kind::KwENDQIF:
        case Kind::KwENDQWHILE:
        case Kind::RBrace:
        case Kind::EndOfFile:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Base classes are initialized first, so Parser receives its copy of kindNames before irKindNames
// takes it by move.
IRQProgNodeCollectorParser::IRQProgNodeCollectorParser(std::shared_ptr<CompilerParser::Scanner> scanner,
                                                       Token::KindNamesPtr kindNames,
                                                       std::shared_ptr<DebugCallTree> callTree)
    : Parser(kindNames, callTree), irCallTree(callTree), collector(callTree), irKindNames(std::move(kindNames)) {
    // The scanner becomes the only context; no token is read yet, which is why parseProgram scans
    // first.
    push_context(std::move(scanner));
}

IRQProgNodeCollectorParser::~IRQProgNodeCollectorParser() = default;

// Scans until the current token is not None, which fills the current and next slots, then parses
// statements until EndOfFile.
StatementList IRQProgNodeCollectorParser::parseProgram() {
    while (current().kind == Kind::None) scan();
    StatementList statements;
    while (!atEnd()) {
        // A closing token here closes nothing.
        if (is_closing(current().kind)) invalid_statement();
        // parseStatement returns an empty pointer on every path, so the list holds one empty entry
        // per top-level statement; the program itself is built in the collector.
        statements.push_back(parseStatement());
    }
    return statements;
}

StatementPtr IRQProgNodeCollectorParser::parseStatement() {
    // A closing token is left unconsumed for the block or program loop that owns it.
    if (is_closing(current().kind)) return {};
    switch (current().kind) {
        case Kind::KwQINIT:
        case Kind::KwCREG:
            parse_declaration(false);
            return {};
        case Kind::KwInclude:
            parseInclude();
            return {};
        default:
            break;
    }
    // Gate keywords are tried before the other statements; a non-gate token is left untouched for
    // the switch below.
    if (try_parse_quantum_gate_declaration()) return {};
    switch (current().kind) {
        case Kind::KwC: parse_assign_statement(); break;
        case Kind::KwBARRIER: parse_barrier_statement(); break;
        case Kind::KwDAGGER: parse_dagger_statement(); break;
        case Kind::KwCONTROL: parse_control_statement(); break;
        case Kind::KwQIF: parse_qif_statement(); break;
        case Kind::KwQWHILE: parse_qwhile_statement(); break;
        case Kind::KwMEASURE: parse_measure_statement(); break;
        case Kind::KwRESET: parse_reset_statement(); break;
        // invalid_statement throws, so no unknown token is ever skipped.
        default: invalid_statement();
    }
    return {};
}

void IRQProgNodeCollectorParser::invalid_statement() const {
    const std::string message = "Error:\n\t<Expected> TessarIR Statement\n"
                                "\t<Problem> The string is invalid tessarir string.It's " +
                                current().toString(irKindNames) + "\n\t<Result> Exit.\n";
    // The message is written to stderr and also carried by the exception.
    std::cerr << message;
    throw std::runtime_error(message);
}

bool IRQProgNodeCollectorParser::parse_declaration(bool /*isConst*/) {
    switch (current().kind) {
        case Kind::KwQINIT: return parse_qinit_declaration();
        case Kind::KwCREG: return parse_cinit_declaration();
        default: return false;
    }
}

namespace {

// The count of a declaration: the literal after its keyword.
std::uint64_t declared_count(CompilerParser::Parser& parser, Kind keyword) {
    parser.expect(keyword);
    const CompilerParser::Token count = parser.expect(Kind::IntegerLiteral);
    // error throws, so a negative count never reaches the cast; QINIT 5 returns 5.
    if (count.negative) parser.error(count, "count must not be negative");
    return static_cast<std::uint64_t>(count.intValue);
}

}  // namespace

bool IRQProgNodeCollectorParser::parse_qinit_declaration() {
    // The count read after QINIT goes to set_qbit_total; the CREG reader does the same for
    // classical bits.
    collector.set_qbit_total(declared_count(*this, Kind::KwQINIT));
    return true;
}

bool IRQProgNodeCollectorParser::parse_cinit_declaration() {
    collector.set_cbit_total(declared_count(*this, Kind::KwCREG));
    return true;
}

void IRQProgNodeCollectorParser::parseInclude() {
    // No file is read: the line is taken for its syntax, with one more token.
    expect(Kind::KwInclude);
    expect(Kind::StringLiteral);
    scan();
}

std::shared_ptr<CompilerParser::IdentifierList> IRQProgNodeCollectorParser::parseIdentifierList() {
    return identifierList();
}

std::uint64_t IRQProgNodeCollectorParser::parse_index() {
    expect(Kind::LBracket);
    const CompilerParser::ExpressionPtr index = parseExpression();
    expect(Kind::RBracket);
    // The bracketed expression is evaluated now and read as an unsigned integer with getUInt.
    return index->getUInt();
}

std::uint64_t IRQProgNodeCollectorParser::parse_qbit_index() {
    expect(Kind::KwQ);
    return parse_index();
}

void IRQProgNodeCollectorParser::check_all_qubits_form(const Token& q) const {
    // Whole-register forms expand to one operation per qubit, so they are refused at the q token
    // once more than kMaxAllQubits qubits are declared.
    if (collector.get_qubits_size() > kMaxAllQubits)
        error(q, "the all-qubits form covers at most " + std::to_string(kMaxAllQubits) + " qubits, " +
                     std::to_string(collector.get_qubits_size()) + " are declared");
}

// Parses statements until a closing token or EndOfFile, leaving that token for the caller to check
// and consume.
void IRQProgNodeCollectorParser::parse_body() {
    while (!is_closing(current().kind)) parseStatement();
}

void IRQProgNodeCollectorParser::parse_keyword_body(Kind end, const char* failure) {
    parse_body();
    // A different closer, e.g. a RBrace or EndOfFile inside a DAGGER keyword body, throws the
    // caller's failure text; the right one is consumed.
    if (current().kind != end) throw std::runtime_error(failure);
    scan();
}

}  // namespace CompilerTessarIR
