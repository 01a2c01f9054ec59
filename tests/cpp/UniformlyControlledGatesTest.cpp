/*
 * Checks the uniformly controlled rotation, diagonal and general uniformly controlled gate
 * decompositions by comparing each circuit's unitary with a matrix built directly, either exactly
 * or up to global phase. uniformly_controlled is the reference: for each basis column it picks the
 * 2x2 gate chosen by the control bits and writes it into the two rows that differ only in the
 * target bit. kControlCases gives control lists in unsorted orders, over qubit orders that are not
 * sorted either, so the mapping from qubit to bit position is exercised. Other tests fix gate
 * sequences, the Gray-code helpers and the exact error messages for bad counts and sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "SynthesisTestSupport.h"
#include "TestSupport.h"
#include "Utils/UniformlyControlledGates.h"

using namespace Vexil3;
using namespace synth_test;

namespace {

const double kPi = std::numbers::pi;

std::vector<double> random_angles(size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    std::vector<double> angles(count);
    for (double& a : angles) a = angle(engine);
    return angles;
}

// Control value of a basis index, controls[0] the least significant bit.
size_t control_value(size_t index, const Qubits& controls, const Qubits& order) {
    size_t x = 0;
    // Bit i of the result is the basis bit of controls[i] at that qubit's position in order. With
    // controls {3, 1}, order {0, 1, 3} and index 0b100, qubit 3 sits at position 2 (bit 1) and
    // qubit 1 at position 1 (bit 0), so x = 1.
    for (size_t i = 0; i < controls.size(); ++i) x |= ((index >> position_of(order, controls[i])) & 1) << i;
    return x;
}

// The uniformly controlled gate built directly: block by block on the target.
Dense uniformly_controlled(const Qubits& controls, size_t target, const std::vector<Dense>& gates,
                           const Qubits& order) {
    const auto dim = Eigen::Index{1} << order.size();
    const size_t t = position_of(order, target);
    // Every column gets exactly two nonzero entries below, so u is block diagonal with one block
    // per control value.
    Dense u = Dense::Zero(dim, dim);
    for (Eigen::Index col = 0; col < dim; ++col) {
        const Dense& g = gates[control_value(static_cast<size_t>(col), controls, order)];
        // Column col has target bit `bit`. Column `bit` of g goes into the rows base and base | (1
        // << t). For col = 5 and t = 0: bit = 1 and base = 4, so rows 4 and 5 get g(0,1) and
        // g(1,1).
        const size_t bit = (static_cast<size_t>(col) >> t) & 1;
        const size_t base = static_cast<size_t>(col) & ~(size_t{1} << t);
        for (size_t r = 0; r < 2; ++r)
            u(static_cast<Eigen::Index>(base | (r << t)), col) = g(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(bit));
    }
    return u;
}

Dense ry(double t) {
    Dense m(2, 2);
    // Eigen's comma initializer fills row by row, so the first row is cos, -sin and the second is
    // sin, cos.
    m << std::cos(t / 2), -std::sin(t / 2), std::sin(t / 2), std::cos(t / 2);
    return m;
}

Dense rz(double t) {
    Dense m = Dense::Zero(2, 2);
    // rz is diag(e^{-it/2}, e^{it/2}); the off-diagonal entries stay zero from Dense::Zero.
    m(0, 0) = std::polar(1.0, -t / 2);
    m(1, 1) = std::polar(1.0, t / 2);
    return m;
}

std::vector<Dense> rotations(Dense (*rotation)(double), const std::vector<double>& angles) {
    std::vector<Dense> gates;
    for (double a : angles) gates.push_back(rotation(a));
    return gates;
}

std::vector<Dense> haar_gates(size_t count, unsigned seed) {
    std::vector<Dense> gates;
    // Each gate gets its own consecutive seed, so count gates use the seeds seed through seed +
    // count - 1.
    for (size_t i = 0; i < count; ++i) gates.push_back(haar_unitary(2, seed + static_cast<unsigned>(i)));
    return gates;
}

std::vector<GateType> kinds(const QCircuit& circuit) {
    std::vector<GateType> out;
    for (const QGate& g : circuit.gate_operations(false)) out.push_back(g.gate_type());
    return out;
}

struct ControlCase {
    Qubits controls;
    size_t target;
    Qubits order;
};

const ControlCase kControlCases[] = {
    {{}, 0, {0}},
    {{1}, 0, {0, 1}},
    {{0}, 2, {2, 0}},
    {{3, 1}, 0, {0, 1, 3}},
    {{2, 0, 4}, 1, {4, 1, 2, 0}},
    {{1, 2, 3, 4}, 0, {0, 1, 2, 3, 4}},
};

}  // namespace

TEST(GrayCode, TableAndSigns) {
    EXPECT_EQ(_gray_code(0), std::vector<int>({0}));
    // Three bits give all eight codes, and neighbours differ in one bit.
    EXPECT_EQ(_gray_code(3), std::vector<int>({0, 1, 3, 2, 6, 7, 5, 4}));
    EXPECT_EQ(_matrix_M_entry(1, 1), -1);  // 1 & g(1) = 1
    EXPECT_EQ(_matrix_M_entry(2, 1), 1);   // 2 & 1 = 0
    EXPECT_EQ(_matrix_M_entry(3, 2), 1);   // 3 & g(2) = 3 & 3: two bits
    // 31 bits is rejected with length_error.
    EXPECT_THROW(_gray_code(31), std::length_error);
    // The angles are halved sums and differences: (0.3 + 0.1) / 2 = 0.2 and (0.3 - 0.1) / 2 = 0.1.
    const auto theta = _compute_theta({0.3, 0.1});
    EXPECT_NEAR(theta[0], 0.2, 1e-16);
    EXPECT_NEAR(theta[1], 0.1, 1e-16);
    EXPECT_TRUE(_compute_theta({}).empty());
}

TEST(UniformlyControlledRotation, EqualsBlockReference) {
    unsigned seed = 1;
    for (const ControlCase& c : kControlCases) {
        const auto angles = random_angles(size_t{1} << c.controls.size(), seed++);
        const Dense expected_y = uniformly_controlled(c.controls, c.target, rotations(ry, angles), c.order);
        const Dense expected_z = uniformly_controlled(c.controls, c.target, rotations(rz, angles), c.order);
        // The rotation decompositions must match exactly, global phase included, to 1e-12.
        EXPECT_LT((circuit_unitary(ucry_decomposition(c.controls, c.target, angles), c.order) - expected_y).cwiseAbs().maxCoeff(), 1e-12);
        EXPECT_LT((circuit_unitary(ucrz_decomposition(c.controls, c.target, angles), c.order) - expected_z).cwiseAbs().maxCoeff(), 1e-12);
        // The direct construction reads the controls lowest qubit first, whatever their order.
        Qubits sorted = c.controls;
        std::sort(sorted.begin(), sorted.end());
        const Dense expected_sorted = uniformly_controlled(sorted, c.target, rotations(ry, angles), c.order);
        EXPECT_LT((circuit_unitary(ucry_circuit(c.controls, c.target, angles), c.order) - expected_sorted).cwiseAbs().maxCoeff(), 1e-12);
    }
}

TEST(UniformlyControlledRotation, GateShapes) {
    // An angle of 1e-14 drops the rotation completely, while 1e-11 still keeps it, so the cut-off
    // lies between these two values.
    EXPECT_TRUE(ucrz_decomposition({}, 0, {1e-14}).gate_operations(false).empty());
    EXPECT_EQ(kinds(ucrz_decomposition({}, 0, {1e-11})), std::vector<GateType>({RZ}));
    EXPECT_EQ(kinds(ucrz_decomposition({}, 0, {0.5})), std::vector<GateType>({RZ}));
    EXPECT_EQ(kinds(ucry_decomposition({}, 0, {0.5})), std::vector<GateType>({RY}));

    // One control with angles 0.7 and 0.3 gives RZ(0.5), CNOT, RZ(0.2), CNOT, which is the half
    // sum and half difference again.
    const auto gates = ucrz_decomposition({3}, 1, {0.7, 0.3}).gate_operations(false);
    ASSERT_EQ(gates.size(), 4u);
    EXPECT_EQ(gates[0].gate_type(), RZ);
    EXPECT_NEAR(gates[0].parameters()[0], 0.5, 1e-15);
    EXPECT_NEAR(gates[2].parameters()[0], 0.2, 1e-15);
    for (size_t i : {1, 3}) {
        EXPECT_EQ(gates[i].gate_type(), CNOT);
        EXPECT_EQ(gates[i].target_qubits(), Qubits({3, 1}));
    }
    // With all angles zero, only the four CNOTs remain.
    EXPECT_EQ(kinds(ucry_decomposition({0, 1}, 2, {0, 0, 0, 0})), std::vector<GateType>(4, CNOT));
}

TEST(UniformlyControlledRotation, CountsAreChecked) {
    expect_throw_with<std::runtime_error>([] { ucrz_decomposition({0, 1}, 2, {0.1, 0.2, 0.3}); },
                                          "need 4 angles for 2 controls, got 3");
    expect_throw_with<std::runtime_error>([] { ucry_decomposition({}, 2, {}); }, "need 1 angles for 0 controls, got 0");
    expect_throw_with<std::runtime_error>([] { ucry_circuit({0}, 2, {0.1}); }, "need 2 angles for 1 controls, got 1");
    // 31 controls hit the same length_error as _gray_code(31).
    EXPECT_THROW(ucry_decomposition(Qubits(31, 0), 40, {0.0}), std::length_error);
}

TEST(UcryCircuit, XLayersFollowSortedControls) {
    const QCircuit c = ucry_circuit({0, 2}, 1, {0.1, 0.2, 0.3, 0.4});
    // Each of the four control values contributes three operations: an X layer, the controlled
    // rotation, and another X layer. Value 3 ("11") needs no X, so indices 9 and 11 are empty.
    ASSERT_EQ(c.operations.size(), 12u);
    // i = 0 ("00"): X on both sorted controls 2 then 0; i = 1 ("01"): X on qubit 2 only.
    const auto first = std::get<QCircuit>(c.operations[0]).gate_operations(false);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].target_qubits(), Qubits({2}));
    EXPECT_EQ(first[1].target_qubits(), Qubits({0}));
    const auto second = std::get<QCircuit>(c.operations[3]).gate_operations(false);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].target_qubits(), Qubits({2}));
    EXPECT_TRUE(std::get<QCircuit>(c.operations[9]).operations.empty());
    EXPECT_TRUE(std::get<QCircuit>(c.operations[11]).operations.empty());
    const QGate& rot = std::get<QGate>(c.operations[10]);
    EXPECT_EQ(rot.control_qubits(), Qubits({2, 0}));
    EXPECT_DOUBLE_EQ(rot.parameters()[0], 0.4);
}

TEST(DiagonalDecomposition, EqualsDiagonalUpToPhase) {
    const Qubits orders[] = {{0}, {1, 0}, {2, 0, 1}, {3, 1, 0, 2}};
    unsigned seed = 10;
    for (const Qubits& order : orders) {
        const auto phases = random_angles(size_t{1} << order.size(), seed++);
        std::vector<cd> diagonal;
        for (double p : phases) diagonal.push_back(std::polar(1.0, p));
        // Eigen::Map views the phases without copying them, and asDiagonal turns them into the
        // expected 2^k by 2^k diagonal matrix.
        const Dense expected = Eigen::Map<const Eigen::VectorXcd>(diagonal.data(), Eigen::Index(diagonal.size())).asDiagonal();
        EXPECT_LT(distance_up_to_phase(circuit_unitary(diagonal_decomposition(order, diagonal), order), expected), 1e-12);
    }
}

TEST(DiagonalDecomposition, ControlledZExample) {
    // The diagonal {1, 1, 1, -1} on qubits 4 and 7 is a controlled Z. It splits into a uniformly
    // controlled RZ block of four gates followed by a single RZ(pi/2) on qubit 7.
    const QCircuit c = diagonal_decomposition({4, 7}, {1, 1, 1, -1});
    ASSERT_EQ(c.operations.size(), 2u);
    const auto first = std::get<QCircuit>(c.operations[0]).gate_operations(false);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_NEAR(first[0].parameters()[0], kPi / 2, 1e-15);
    EXPECT_EQ(first[1].target_qubits(), Qubits({7, 4}));
    EXPECT_NEAR(first[2].parameters()[0], -kPi / 2, 1e-15);
    const auto second = std::get<QCircuit>(c.operations[1]).gate_operations(false);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].target_qubits(), Qubits({7}));
    EXPECT_NEAR(second[0].parameters()[0], kPi / 2, 1e-15);
    Dense cz = Dense::Identity(4, 4);
    cz(3, 3) = -1;
    // Only equality up to global phase is checked, because the decomposition is free to drop the
    // phase.
    EXPECT_LT(distance_up_to_phase(circuit_unitary(c, {4, 7}), cz), 1e-12);
}

TEST(DiagonalDecomposition, Failures) {
    // A one-entry diagonal gives no operations at all.
    EXPECT_TRUE(diagonal_decomposition({0}, {cd(0, 1)}).operations.empty());
    expect_throw_with<std::runtime_error>([] { diagonal_decomposition({0, 1}, {1, 1, 1}); }, "diag size must be 2^k");
    expect_throw_with<std::runtime_error>([] { diagonal_decomposition({0, 1}, {}); }, "diag size must be 2^k");
    expect_throw_with<std::runtime_error>([] { diagonal_decomposition({0}, {1, 1, 1, 1}); },
                                          "diag of size 4 needs 2 qubits, got 1");
    // An entry of magnitude 1.1 is not a phase and is rejected.
    const std::string line = expect_throw_with<std::runtime_error>([] { diagonal_decomposition({0}, {1.1, 1}); }, "val error");
    EXPECT_NE(line.find("val error"), std::string::npos);
}

TEST(UcDecomposition, EqualsUniformlyControlledGate) {
    unsigned seed = 100;
    for (const ControlCase& c : kControlCases) {
        const auto gates = haar_gates(size_t{1} << c.controls.size(), seed);
        // The seed advances by 20 because the largest case uses 16 gates with consecutive seeds,
        // so no two cases share a seed.
        seed += 20;
        const Dense expected = uniformly_controlled(c.controls, c.target, gates, c.order);
        EXPECT_LT(distance_up_to_phase(circuit_unitary(uc_decomposition(c.controls, c.target, gates, false), c.order), expected), 1e-10);

        // Up to a diagonal: the diagonal of the demultiplexing, put in front, restores the gate.
        std::vector<Dense> singles;
        Eigen::VectorXcd diagonal;
        // _dec_uc_sqg fills singles and the diagonal that the demultiplexing leaves over.
        _dec_uc_sqg(gates, singles, diagonal);
        // The diagonal acts on the target first and then on the controls.
        Qubits all{c.target};
        all.insert(all.end(), c.controls.begin(), c.controls.end());
        const Dense diag = circuit_unitary(diagonal_decomposition(all, {diagonal.begin(), diagonal.end()}), c.order);
        const Dense partial = circuit_unitary(uc_decomposition(c.controls, c.target, gates, true), c.order);
        // diag * partial means the diagonal acts after the partial circuit in time.
        EXPECT_LT(distance_up_to_phase(diag * partial, expected), 1e-10);
    }
}

TEST(UcDecomposition, ChainShape) {
    const auto x = create_gate("X", {0}, {}).matrix(false);
    const auto one = uc_decomposition({5}, 2, {Dense::Identity(2, 2), x}, false);
    EXPECT_EQ(one.operations.size(), 4u);  // U4, CNOT, U4, diagonal
    EXPECT_TRUE(std::holds_alternative<QCircuit>(one.operations[3]));
    const auto three = uc_decomposition({1, 3, 4}, 0, haar_gates(8, 7), true).gate_operations(false);
    // Three controls give 8 U4 gates and 7 CNOTs. With up_to_diagonal set, no diagonal circuit
    // follows them.
    ASSERT_EQ(three.size(), 15u);
    // The CNOT controls follow the ruler pattern over controls {1, 3, 4}: the lowest set bit of
    // the step number picks the control.
    const size_t ruler[] = {1, 3, 1, 4, 1, 3, 1};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(three[2 * i].gate_type(), U4);
        EXPECT_EQ(three[2 * i + 1].target_qubits(), Qubits({ruler[i], 0}));
    }
    // A list of diagonal gates still gets the whole chain.
    const std::vector<Dense> diagonals(4, rz(0.3));
    // Two controls give four U4s, even when every gate is already diagonal.
    EXPECT_EQ(count_kind(uc_decomposition({1, 2}, 0, diagonals, true).gate_operations(false), U4), 4u);
    // No controls: the gate itself as one U4.
    const Dense g = haar_unitary(2, 3);
    const auto single = uc_decomposition({}, 6, {g}, false).gate_operations(false);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_LT(distance_up_to_phase(single[0].matrix(true), g), 1e-12);
}

TEST(UcDecomposition, Failures) {
    const Dense id = Dense::Identity(2, 2);
    expect_throw_with<std::runtime_error>([&] { uc_decomposition({0, 1}, 2, {id, id, id}, false); }, "need power of 2");
    expect_throw_with<std::runtime_error>([&] { uc_decomposition({0}, 2, {}, false); }, "need power of 2");
    // Four gates need two controls, so one control is a mismatch.
    expect_throw_with<std::runtime_error>([&] { uc_decomposition({0}, 2, {id, id, id, id}, false); },
                                          "not correspond  ctrl qubits size");
    expect_throw_with<std::runtime_error>([&] { uc_decomposition({0}, 2, {id, Dense::Identity(3, 3)}, false); },
                                          "uc_circuit not valid matrix!");
    const std::string line = expect_throw_with<std::runtime_error>(
        [&] { uc_decomposition({0}, 2, {id, 2 * id}, false); }, "uc_circuit not valid matrix!");
    EXPECT_NE(line.find("uc_circuit not valid matrix!"), std::string::npos);
}
