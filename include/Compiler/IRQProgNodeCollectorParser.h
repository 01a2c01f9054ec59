#pragma once
// The TessarIR statement parser: reads a program one statement at a time and
// hands every gate, measurement and barrier to its program builder as soon as
// it is read, and every DAGGER or CONTROL block when it closes. No syntax tree
// is built; the program is what the builder collects.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Compiler/Parser.h"
#include "Compiler/QProgNodeCollector.h"

namespace CompilerTessarIR {

class IRQProgNodeCollectorParser : public CompilerParser::Parser {
public:
    using Token = CompilerParser::Token;
    using Kind = Token::Kind;

    // Deepest nesting of DAGGER, CONTROL, QIF and QWHILE blocks.
    static constexpr std::size_t kMaxBlockDepth = 256;
    // Most qubits that one all-qubits form ("H q", "BARRIER q", ...) expands over.
    static constexpr std::size_t kMaxAllQubits = 4096;

    IRQProgNodeCollectorParser(std::shared_ptr<CompilerParser::Scanner> scanner, Token::KindNamesPtr kindNames,
                               std::shared_ptr<DebugCallTree> callTree);
    ~IRQProgNodeCollectorParser() override;

    // The program loop, the statement step, the include line and the
    // identifier list read TessarIR. The other parse operations are the
    // general statement grammar of the base class, whose keywords TessarIR
    // text never produces; its blocks read TessarIR statements.
    CompilerParser::StatementList parseProgram() override;
    CompilerParser::StatementPtr parseStatement() override;
    void parseInclude() override;
    std::shared_ptr<CompilerParser::IdentifierList> parseIdentifierList() override;

    // Declarations: "QINIT n" and "CREG n".
    bool parse_declaration(bool isConst);
    bool parse_qinit_declaration();
    bool parse_cinit_declaration();

    // A gate statement when the current token is a gate keyword; false, with
    // nothing consumed, otherwise.
    bool try_parse_quantum_gate_declaration();

    // "[" index "]", and "q" "[" index "]".
    std::uint64_t parse_index();
    std::uint64_t parse_qbit_index();

    bool parse_measure_statement();
    bool parse_reset_statement();
    bool parse_barrier_statement();
    bool parse_assign_statement();
    std::vector<std::size_t> parse_controlbit_list();
    bool parse_control_statement();
    bool parse_dagger_statement();
    bool parse_qif_statement();
    bool parse_qwhile_statement();

    VexilCompiler::QProgNodeCollector& get_collector() { return collector; }

private:
    class BlockGuard;

    bool parse_single_gate(std::size_t parameters);
    bool parse_double_gate(std::size_t parameters);
    bool parse_triple_gate();
    std::vector<double> parse_parameters(std::size_t count);
    std::string gate_name();
    // The gate on every qubit, one gate each; `q` is the operand token.
    void add_on_all_qubits(const std::string& name, const std::vector<double>& params, const Token& q);
    void check_all_qubits_form(const Token& q) const;

    // Statements up to the next closing token (which stays current).
    void parse_body();
    // Statements up to `end`, which is consumed; any other closing token
    // throws `failure`.
    void parse_keyword_body(Kind end, const char* failure);
    // A braced body: "{", statements, "}".
    void parse_braced_body();
    // Runs `branch`; when it is not taken, its statements are checked and dropped.
    template <typename Branch>
    void parse_branch(bool taken, Branch&& branch);

    [[noreturn]] void invalid_statement() const;

    std::shared_ptr<DebugCallTree> irCallTree;
    VexilCompiler::QProgNodeCollector collector;
    Token::KindNamesPtr irKindNames;
    std::size_t blockDepth = 0;
};

}  // namespace CompilerTessarIR
