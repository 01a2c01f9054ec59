// Which qubit a tensored error lands on, in both of its forms.

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "Core/Noise/NoiseModel.h"
#include "Core/Noise/QuantumError.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"

using namespace Vexil3;

namespace {

using Amplitudes = std::vector<std::complex<double>>;

// The final state of one noisy shot of CZ(0, 1) on |00> with `error` after every CZ.
Amplitudes noisy_cz_shot(const QuantumError& error) {
    NoiseModel model;
    model.add_all_qubit_quantum_error(error, CZ);
    QProg prog;
    prog.append(QGate(CZ, {0, 1}, {}));
    CPUQVM<double> machine;
    machine.run(prog, 1, model);
    return machine.result().m_final_state;
}

}  // namespace

// e1.tensor(e2) puts e1 on the gate's first qubit whatever the error's form.
TEST(NoiseTensor, FirstErrorLandsOnTheFirstQubitInBothForms) {
    set_simulation_seed(7);
    const QuantumError pauli = pauli_x_error(1.0).tensor(pauli_x_error(0.0));  // "XI": X on the first qubit
    const QuantumError kraus = QuantumError(NoiseUtils::KarusList{{0, 1, 1, 0}})
                                   .tensor(QuantumError(NoiseUtils::KarusList{{1, 0, 0, 1}}));  // X (x) I
    const Amplitudes by_pauli = noisy_cz_shot(pauli);
    const Amplitudes by_kraus = noisy_cz_shot(kraus);
    clear_simulation_seed();
    // The first qubit of CZ(0, 1) is qubit 0: |00> becomes |q1 q0> = |01>, amplitude index 1.
    ASSERT_EQ(by_pauli.size(), 4u);
    EXPECT_NEAR(std::abs(by_pauli[1]), 1.0, 1e-12);
    ASSERT_EQ(by_kraus.size(), 4u);
    EXPECT_NEAR(std::abs(by_kraus[1]), 1.0, 1e-12) << "the Kraus form flipped qubit 1 instead";
}
