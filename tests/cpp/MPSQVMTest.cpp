#include <gtest/gtest.h>

#include <cmath>

#include "CircuitTestSupport.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "MPSTestSupport.h"
#include "RandomGate.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace mps_test;

namespace {

QProg ghz_program(size_t n) {
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    for (size_t q = 0; q + 1 < n; ++q) prog.append(QGate(CNOT, {q, q + 1}, {}));
    return prog;
}

}  // namespace

TEST(MPSQVM, GateProgramsMatchTheStateVectorEngine) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 12; ++trial) {
        const size_t n = 8 + trial % 3;
        QProg prog;
        for (size_t q = 0; q < n; ++q) prog.append(QGate(U3, {q}, {0.3 + q, 1.1 * q, -0.7}));
        for (int k = 0; k < 40; ++k) prog.append(circuit_test::random_gate(rng, n));
        CPUQVM<double> dense;
        dense.run(prog, 1);
        MPSQVM mps;
        mps.run(prog, 1);
        EXPECT_LT(max_distance(mps.state().get_state_vector(), dense.result().m_final_state), 1e-8) << trial;
        EXPECT_TRUE(mps.result().m_final_state.empty());
    }
}

TEST(MPSQVM, HundredQubitGhzKeepsBondDimensionTwo) {
    set_simulation_seed(7);
    QProg prog = ghz_program(100);
    for (size_t q = 0; q < 100; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    MPSQVM machine;
    machine.run(prog, 1000);
    const QStateMPS& state = machine.state();
    EXPECT_EQ(state.max_bond_dimension(), 2u);
    EXPECT_NEAR(std::abs(machine.state().pmeasure_bin_index(std::string(100, '0')) - std::sqrt(0.5)), 0, 1e-12);
    EXPECT_NEAR(std::abs(machine.state().pmeasure_bin_index(std::string(100, '1')) - std::sqrt(0.5)), 0, 1e-12);
    const QResult result = machine.result();
    EXPECT_EQ(result.m_shots, 1000u);
    size_t total = 0;
    for (const auto& [text, count] : result.m_counts) {
        EXPECT_TRUE(text == std::string(100, '0') || text == std::string(100, '1')) << text;
        total += count;
    }
    EXPECT_EQ(total, 1000u);
    clear_simulation_seed();
}
