// The kernel the engine runs for a block and the one the large-program path's
// cost model prices it by: the cost model reads the block's gates, the engine
// the block's matrix, and both must come to the same kernel.

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "../../src/Core/QuantumMachine/CPUQVM/GatePassCost.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/CPUQVM/BlockKernelChoice.h"
#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"

using namespace Vexil3;
using Kernels::BlockKernel;
using Kernels::KernelSetting;

namespace {

struct GateBlock {
    std::string name;
    std::vector<QGate> gates;
    std::vector<std::size_t> qubits;  // ascending
    // The kernel in double precision with the vectorised kernels on 64-byte registers.
    BlockKernel expected;
};

QGate u3(std::size_t q, double a) { return QGate(U3, {q}, {0.3 + a, 0.7 - a, 1.1 * a}); }

std::vector<GateBlock> gate_blocks() {
    return {
        {"diagonal", {QGate(RZ, {5}, {0.4}), QGate(CZ, {5, 7}, {}), QGate(T, {9}, {})}, {5, 7, 9},
         BlockKernel::PhaseSweep},
        {"diagonal inside the cache lines, one qubit a control", {QGate(S, {0}, {}), QGate(CP, {0, 1}, {0.3})},
         {0, 1}, BlockKernel::PhaseSweep},
        {"permutation with phases",
         {QGate(X, {4}, {}), QGate(CNOT, {4, 6}, {}), QGate(S, {6}, {}), QGate(SWAP, {6, 8}, {})}, {4, 6, 8},
         BlockKernel::PhasedPermutation},
        {"controlled, one target left", {QGate(H, {6}, {3}, {}), QGate(U3, {6}, {3}, {0.2, 0.5, 0.9})}, {3, 6},
         BlockKernel::DenseOneTarget},
        {"one target", {u3(3, 0.1), QGate(H, {3}, {})}, {3}, BlockKernel::DenseOneTarget},
        {"kept targets high", {u3(4, 0.1), QGate(CNOT, {6, 4}, {}), QGate(CZ, {8, 4}, {}), QGate(RZ, {6}, {0.5})},
         {4, 6, 8}, BlockKernel::SweptPairs},
        {"kept targets low, one changed high",
         {u3(8, 0.2), QGate(CNOT, {1, 8}, {}), QGate(CZ, {0, 8}, {}), QGate(RZ, {1}, {0.5})}, {0, 1, 8},
         BlockKernel::SweptPairs},
        {"three targets changing two",
         {u3(5, 0.1), u3(7, 0.2), QGate(CNOT, {5, 7}, {}), QGate(CZ, {9, 5}, {}), QGate(RZ, {9}, {0.3})}, {5, 7, 9},
         BlockKernel::DenseVectorised},
        {"four targets changing two, kept ones high",
         {u3(5, 0.1), u3(6, 0.2), QGate(CNOT, {5, 6}, {}), QGate(CZ, {8, 5}, {}), QGate(CZ, {9, 6}, {}),
          QGate(RZ, {8}, {0.3}), QGate(RZ, {9}, {0.4})},
         {5, 6, 8, 9}, BlockKernel::SweptQuads},
        {"four targets changing two, the changed ones low",
         {u3(2, 0.1), u3(3, 0.2), QGate(CNOT, {2, 3}, {}), QGate(CZ, {8, 2}, {}), QGate(CZ, {9, 3}, {}),
          QGate(RZ, {8}, {0.3}), QGate(RZ, {9}, {0.4})},
         {2, 3, 8, 9}, BlockKernel::DenseVectorised},
        {"four targets changing three",
         {u3(3, 0.1), u3(5, 0.2), u3(7, 0.3), QGate(CNOT, {3, 5}, {}), QGate(CNOT, {5, 7}, {}),
          QGate(CZ, {9, 3}, {})},
         {3, 5, 7, 9}, BlockKernel::DenseVectorised},
        {"two targets, one kept inside the cache lines", {u3(0, 0.1), QGate(CNOT, {5, 0}, {}), QGate(T, {5}, {})},
         {0, 5}, BlockKernel::DenseVectorised},
        {"dense on two", {u3(3, 0.1), u3(5, 0.2), QGate(CNOT, {3, 5}, {}), QGate(CNOT, {5, 3}, {})}, {3, 5},
         BlockKernel::DenseVectorised},
        {"dense on four",
         {u3(1, 0.1), u3(4, 0.2), u3(6, 0.3), u3(9, 0.4), QGate(CNOT, {1, 4}, {}), QGate(CNOT, {4, 6}, {}),
          QGate(CNOT, {6, 9}, {}), QGate(CNOT, {9, 1}, {})},
         {1, 4, 6, 9}, BlockKernel::DenseVectorised},
    };
}

// The plan the engine makes of the block's matrix, as the path hands it over
// (one matrix gate on the ascending qubits, bit j the j-th).
Kernels::BlockPlan engine_plan(const GateBlock& block) {
    std::vector<QGate> gates = block.gates;
    std::vector<std::size_t> qubits = block.qubits;
    const Eigen::MatrixXcd u = QProg().generate_operation_oracle(gates, qubits).matrix(false);
    std::vector<std::complex<double>> flat(std::size_t(u.size()));
    for (Eigen::Index r = 0; r < u.rows(); ++r)
        for (Eigen::Index c = 0; c < u.cols(); ++c) flat[std::size_t(r * u.cols() + c)] = u(r, c);
    return Kernels::plan_block(block.qubits, flat);
}

}  // namespace

// Both precisions (the lowest qubit above a cache line: 2 in double, 3 in
// single), with and without the vectorised kernels and their 64-byte
// registers: the shape read from the gates is the plan's, and the kernel the
// cost model prices is the kernel the engine runs.
TEST(BlockKernelChoice, TheCostModelChoosesTheEnginesKernel) {
    for (const GateBlock& block : gate_blocks()) {
        const Kernels::BlockShape planned = Kernels::shape_of(engine_plan(block));
        EXPECT_EQ(Kernels::shape_of_gates(block.gates, block.qubits), planned) << block.name;
        for (const std::size_t first_selecting : {2u, 3u})
            for (const bool vectorised : {true, false})
                for (const bool wide : {true, false}) {
                    const KernelSetting setting{first_selecting, vectorised, wide};
                    EXPECT_EQ(Kernels::block_kernel(block.gates, block.qubits, setting),
                              Kernels::choose_block_kernel(planned, setting))
                        << block.name << ", first selecting qubit " << first_selecting << ", vectorised "
                        << vectorised << ", wide " << wide;
                }
        EXPECT_EQ(Kernels::choose_block_kernel(planned, {2, true, true}), block.expected) << block.name;
    }
}

// Where the vectorised kernels or the registers are missing, or the
// precision moves the cache lines, the choice moves with them.
TEST(BlockKernelChoice, TheSettingDecidesBetweenSweepsAndDenseKernels) {
    const auto kernel_of = [](const std::string& name, const KernelSetting& setting) {
        for (const GateBlock& block : gate_blocks())
            if (block.name == name) return Kernels::block_kernel(block.gates, block.qubits, setting);
        ADD_FAILURE() << name;
        return BlockKernel::DenseGeneral;
    };
    // A sweep needs the lowest qubit two above the lines next to the vectorised kernels.
    EXPECT_EQ(kernel_of("kept targets high", {3, true, true}), BlockKernel::DenseVectorised);
    EXPECT_EQ(kernel_of("kept targets high", {3, false, false}), BlockKernel::SweptPairs);
    EXPECT_EQ(kernel_of("three targets changing two", {2, false, false}), BlockKernel::SweptQuads);
    EXPECT_EQ(kernel_of("four targets changing two, the changed ones low", {3, false, false}),
              BlockKernel::DenseGeneral);
    // Two targets: the vectorised kernels only on 64-byte registers.
    EXPECT_EQ(kernel_of("dense on two", {2, true, false}), BlockKernel::DenseGeneral);
    EXPECT_EQ(kernel_of("two targets, one kept inside the cache lines", {2, true, false}),
              BlockKernel::DenseChosenPairs);
    // Tiles of pairs do not depend on the lines or the instruction set.
    EXPECT_EQ(kernel_of("kept targets low, one changed high", {3, false, false}), BlockKernel::SweptPairs);
}

// A block that the engine runs on a dense kernel is priced as a dense
// matrix, whatever lies above the cache lines; a swept one as its sweep.
TEST(BlockKernelChoice, BlocksArePricedByTheirKernel) {
    const KernelSetting setting{2, true, true};
    for (const GateBlock& block : gate_blocks()) {
        const double price = Kernels::block_passes(block.gates, block.qubits, setting);
        const double dense = Kernels::dense_gate_passes(block.qubits.size());
        switch (block.expected) {
            case BlockKernel::DenseVectorised: case BlockKernel::DenseOneTarget: case BlockKernel::DenseGeneral:
            case BlockKernel::DenseChosenPairs: case BlockKernel::PhasedPermutation:
                EXPECT_EQ(price, dense) << block.name;
                break;
            default: EXPECT_LE(price, dense) << block.name;
        }
    }
}
