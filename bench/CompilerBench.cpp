// Throughput of the TessarIR front end: the scanner over a program of gate
// lines, and the expression grammar with evaluation over angle expressions.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "../tests/fuzz/ExpressionParserHarness.h"
#include "Compiler/TessarIRScanner.h"
#include "Compiler/TessarIRTokenHelper.h"

namespace {

std::string program_text(std::size_t bytes) {
    std::string text = "QINIT 64\nCREG 64\n";
    // Gate-line pairs are appended until the text reaches `bytes`, so it can run past the target
    // by one pair; the header alone is returned when `bytes` is no larger than it.
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += "RX q[" + std::to_string(i % 64) + "], (pi/" + std::to_string(1 + i % 7) + ");\n";
        // CNOT takes i % 63 and the next qubit, so both stay within the 64 declared qubits; the
        // trailing line comment makes the scanner skip comments too.
        text += "CNOT q[" + std::to_string(i % 63) + "], q[" + std::to_string(i % 63 + 1) + "]; // step\n";
    }
    return text;
}

void BM_ScanProgram(benchmark::State& state) {
    const std::string text = program_text(static_cast<std::size_t>(state.range(0)));
    const CompilerTessarIR::TessarIRTokenHelper helper;
    for (auto _ : state) {
        // The scanner is built inside the loop, so its construction is part of the timed cost.
        CompilerTessarIR::TessarIRScanner scanner(std::make_shared<std::istringstream>(text), helper.kindNames,
                                                  std::make_shared<DebugCallTree>("bench"));
        std::size_t tokens = 0;
        while (scanner.next().kind != CompilerParser::Token::Kind::EndOfFile) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanProgram)->Arg(1 << 20);

void BM_ParseAndEvaluateAngles(benchmark::State& state) {
    std::string text;
    // Ten thousand identical-shape expressions, each ended by a semicolon and newline.
    for (int i = 0; i < 10000; ++i) text += "(pi/2 + 0.25*" + std::to_string(i) + " - 2^-3) / 3 ;\n";
    for (auto _ : state) {
        compiler_harness::ExpressionParser parser(text);
        double sum = 0;
        while (!parser.atEnd()) {
            // Each parsed expression is evaluated at once, so parsing and evaluation are timed
            // together.
            sum += parser.parseExpression()->getFP();
            parser.scan();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndEvaluateAngles);

}  // namespace
