"""Running programs from Python: CPUQVM, QResult, noise models and Karus."""

import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import quantum_info
import vexil3

GT = vexil3.GateType

I2 = np.eye(2, dtype=complex)
PAULI = {"I": I2, "X": np.array([[0, 1], [1, 0]], dtype=complex),
         "Y": np.array([[0, -1j], [1j, 0]]), "Z": np.diag([1, -1]).astype(complex)}


@pytest.fixture(autouse=True)
def seeded():
    vexil3.set_simulation_seed(20261214)
    yield
    vexil3.clear_simulation_seed()


def gate(name, qubits, parameters=()):
    return vexil3.create_gate(name, qubits, list(parameters))


def bell_program():
    return vexil3.QProg().append(gate("H", [0])).append(gate("CNOT", [0, 1])).measure(0, 0).measure(1, 1)


def expect_counts(counts, shots, expected):
    """Every outcome within 6 sigma of its expected frequency, and nothing else."""
    assert set(counts) <= {key for key, p in expected.items() if p > 0}
    assert sum(counts.values()) == shots
    for key, p in expected.items():
        sigma = np.sqrt(shots * p * (1 - p))
        assert abs(counts.get(key, 0) - shots * p) <= 6 * sigma + 1e-9, (key, counts, expected)


def on_qubit(matrix, qubit):
    """A one-qubit matrix on a two-qubit register, qubit 0 the least significant bit."""
    return np.kron(I2, matrix) if qubit == 0 else np.kron(matrix, I2)


def apply_channel(rho, operators):
    return sum(k @ rho @ k.conj().T for k in operators)


def noisy_run(machine, shots=2000):
    model = vexil3.NoiseModel()
    model.add_all_qubit_quantum_error(vexil3.depolarizing_error(0.3), [GT.H, GT.CNOT])
    model.add_all_qubit_read_out_error([[0.9, 0.1], [0.2, 0.8]])
    machine.run(bell_program(), shots, model)
    return machine.result().counts


# ---- runs and results ---------------------------------------------------------

def test_bell_counts_are_half_and_half():
    machine = vexil3.CPUQVM()
    shots = 100_000
    machine.run(bell_program(), shots)
    result = machine.result()
    assert result.shots == shots and result.qubits == [0, 1]
    expect_counts(result.counts, shots, {"00": 0.5, "11": 0.5})
    assert set(result.cbits) == {0, 1} and result.cbits[0] == result.cbits[1]
    frequencies = result.get_prob_dict()
    assert frequencies == {key: count / shots for key, count in result.counts.items()}
    # Sampled shots leave the superposition, not a collapsed state.
    np.testing.assert_allclose(np.abs(result.final_state) ** 2, [0.5, 0, 0, 0.5], atol=1e-12)


def test_result_is_a_read_only_copy():
    machine = vexil3.CPUQVM()
    machine.run(bell_program(), 10)
    result = machine.result()
    for name in ("counts", "cbits", "shots", "qubits", "final_state"):
        with pytest.raises(AttributeError):
            setattr(result, name, None)
    result.counts["00"] = 99
    with pytest.raises(ValueError):
        result.final_state[0] = 7
    assert machine.result().counts.get("00", 0) != 99 and machine.result().final_state[0] != 7
    machine.run(vexil3.QProg().append(gate("X", [0])).measure(0, 0), 3)
    assert result.shots == 10 and machine.result().counts == {"1": 3}
    assert repr(machine.result()) == "QResult(shots=3, counts={\"1\": 3})"


def test_final_state_is_read_over_the_records_own_amplitudes():
    machine = vexil3.CPUQVM()
    machine.run(bell_program(), 0)
    result = machine.result()
    state = result.final_state
    assert np.shares_memory(state, result.final_state)
    del result  # the array keeps the record alive
    machine.run(vexil3.QProg().append(gate("X", [0])).append(gate("I", [1])), 0)
    np.testing.assert_allclose(np.abs(state) ** 2, [0.5, 0, 0, 0.5], atol=1e-12)


@pytest.mark.parametrize("write", [
    lambda a: a.__setitem__(0, 42),
    lambda a: a.__imul__(2),
    lambda a: np.copyto(a, 0),
    lambda a: a.setflags(write=True),
], ids=["item", "in-place product", "copyto", "writeable again"])
def test_final_state_is_read_only_and_its_copies_are_not(write):
    machine = vexil3.CPUQVM()
    machine.run(bell_program(), 0)
    result = machine.result()
    state = result.final_state
    assert not state.flags.writeable
    with pytest.raises(ValueError):
        write(state)
    # Neither this read, the next one, nor the record's probabilities changed.
    amplitude = np.sqrt(0.5)
    np.testing.assert_array_equal(result.final_state, [amplitude, 0, 0, amplitude])
    np.testing.assert_allclose(result.get_prob_list(), [0.5, 0, 0, 0.5], atol=1e-15)
    copy = np.array(result.final_state)
    assert copy.flags.writeable and not np.shares_memory(copy, state)
    copy *= 2
    np.testing.assert_array_equal(result.final_state, [amplitude, 0, 0, amplitude])


def test_final_state_of_a_record_without_amplitudes_is_empty_and_read_only():
    machine = vexil3.MPSQVM()
    machine.run(bell_program(), 10)
    state = machine.result().final_state
    assert state.shape == (0,) and state.dtype == np.complex128 and not state.flags.writeable


def sampled_run(machine):
    machine.run(bell_program(), 1000)
    return machine.result().counts


def karus_run(machine):
    damping = vexil3.amplitude_damping_error(0.4).one_qubit_karus_matrices()
    machine.run(vexil3.QProg().append(gate("H", [0])).append(vexil3.Karus([0], damping)).measure(0, 0), 1000)
    return machine.result().counts


@pytest.mark.parametrize("run", [sampled_run, noisy_run, karus_run])
def test_seeded_runs_repeat(run):
    vexil3.set_simulation_seed(99)
    first = run(vexil3.CPUQVM())
    second_machine = vexil3.CPUQVM()
    run(second_machine)  # every engine moves on
    vexil3.set_simulation_seed(99)
    assert run(second_machine) == first


def test_runs_leave_the_callers_program_and_model_unchanged():
    program = bell_program().append(gate("X", [0]))  # collapsing shots
    model = vexil3.NoiseModel()
    model.add_all_qubit_quantum_error(vexil3.depolarizing_error(0.5), GT.X)

    def snapshot():
        return len(program), [repr(g) for g in program.gate_operations()], program.measure_qubits()

    before = snapshot()
    vexil3.CPUQVM().run(program, 20, model)
    assert snapshot() == before
    assert model.check(GT.X, [0]) and not model.check(GT.H, [0])


def test_prob_dict_of_a_run_without_shots_is_the_state_vector_distribution():
    circuit = vexil3.QCircuit()
    for g in (gate("RY", [0], [0.7]), gate("H", [1]), gate("CNOT", [1, 2]), gate("RX", [2], [1.9]),
              gate("CZ", [0, 2]), gate("U3", [1], [0.3, 1.2, -0.4])):
        circuit.append(g)
    machine = vexil3.CPUQVM()
    machine.run(vexil3.QProg(circuit), 0)
    result = machine.result()
    psi = quantum_info.StateVector(3).evolve(circuit).ndarray()
    expected = {format(i, "03b"): abs(a) ** 2 for i, a in enumerate(psi)}
    got = result.get_prob_dict()
    assert got.keys() == expected.keys()
    for key in expected:
        assert got[key] == pytest.approx(expected[key], abs=1e-12)
    np.testing.assert_allclose(result.get_prob_list(), np.abs(psi) ** 2, atol=1e-12)
    # A qubit list picks the marginal, its last qubit first in each key:
    # "01" is qubit 0 at 0 and qubit 2 at 1.
    marginal = result.get_prob_dict([2, 0])
    assert marginal["01"] == pytest.approx(sum(abs(psi[i]) ** 2 for i in range(8) if i & 4 and not i & 1))
    assert result.shots == 0 and result.counts == {} and result.cbits == {}


def test_noise_shifts_counts_to_the_exact_channel():
    theta, phi, p = 1.0, 0.7, 0.3
    error = vexil3.depolarizing_error(p)
    model = vexil3.NoiseModel()
    model.add_all_qubit_quantum_error(error, [GT.RY, GT.CNOT, GT.RX])
    read_out = {0: np.array([[0.95, 0.05], [0.1, 0.9]]), 1: np.array([[0.8, 0.2], [0.3, 0.7]])}
    model.add_all_qubit_read_out_error(read_out[0].tolist())
    model.add_read_out_error(read_out[1].tolist(), 1)
    assert model.is_enabled()
    program = (vexil3.QProg().append(gate("RY", [0], [theta])).append(gate("CNOT", [0, 1]))
               .append(gate("RX", [1], [phi])).measure(0, 0).measure(1, 1))
    shots = 20000
    machine = vexil3.CPUQVM()
    machine.run(program, shots, model)

    # The exact channel: the error's Pauli strings as Kraus operators after
    # every gate, on each qubit of the gate.
    kraus = [np.sqrt(w) * PAULI[s] for s, w in error.error_ops.items()]
    c, s = np.cos(theta / 2), np.sin(theta / 2)
    ry = np.array([[c, -s], [s, c]], dtype=complex)
    c, s = np.cos(phi / 2), np.sin(phi / 2)
    rx = np.array([[c, -1j * s], [-1j * s, c]])
    cnot = np.eye(4)[:, [0, 3, 2, 1]]  # control qubit 0, target qubit 1
    rho = np.zeros((4, 4), dtype=complex)
    rho[0, 0] = 1
    for unitary, qubits in ((on_qubit(ry, 0), [0]), (cnot, [0, 1]), (on_qubit(rx, 1), [1])):
        rho = unitary @ rho @ unitary.conj().T
        for q in qubits:
            rho = apply_channel(rho, [on_qubit(k, q) for k in kraus])
    true = np.real(np.diag(rho))
    expected = {}
    for r1 in (0, 1):
        for r0 in (0, 1):
            expected[f"{r1}{r0}"] = sum(true[2 * b1 + b0] * read_out[1][b1, r1] * read_out[0][b0, r0]
                                        for b1 in (0, 1) for b0 in (0, 1))
    expect_counts(machine.result().counts, shots, expected)


def test_karus_in_a_program_averages_to_the_channel():
    gamma, theta, shots = 0.35, 1.3, 20000
    damping = vexil3.amplitude_damping_error(gamma).one_qubit_karus_matrices()
    program = vexil3.QProg().append(gate("RY", [0], [theta])).append(vexil3.Karus([0], damping)).measure(0, 0)
    machine = vexil3.CPUQVM()
    machine.run(program, shots)
    rho = np.array([[np.cos(theta / 2) ** 2, 0], [0, np.sin(theta / 2) ** 2]], dtype=complex)
    rho = apply_channel(rho, damping)  # the diagonal is all a measurement sees
    expect_counts(machine.result().counts, shots, {"0": rho[0, 0].real, "1": rho[1, 1].real})


MACHINES = [vexil3.CPUQVM, vexil3.MPSQVM]


@pytest.mark.parametrize("machine_type", MACHINES)
def test_gates_in_a_controlled_circuit_carry_the_errors_of_their_own_qubits(machine_type):
    # The flip registered for X on qubit 1 follows the X on qubit 1, not the
    # one on qubit 0, although both run under the circuit's control 2.
    model = vexil3.NoiseModel()
    model.add_quantum_error(vexil3.pauli_x_error(1.0), GT.X, [1])
    circuit = vexil3.QCircuit().append(gate("X", [0])).append(gate("X", [1])).control([2])
    program = vexil3.QProg().append(gate("X", [2])).append(circuit).measure(0, 0).measure(1, 1)
    machine = machine_type()
    machine.run(program, 100, model)
    assert machine.result().counts == {"01": 100}

    # A one-qubit Kraus error of X damps the controlled X's own target.
    gamma, shots = 0.4, 20000
    damping = vexil3.amplitude_damping_error(gamma)
    model = vexil3.NoiseModel()
    model.add_all_qubit_quantum_error(damping, GT.X)
    program = (vexil3.QProg().append(gate("X", [0])).append(vexil3.QCircuit().append(gate("X", [1])).control([0]))
               .measure(0, 0).measure(1, 1))
    machine.run(program, shots, model)
    kraus = damping.one_qubit_karus_matrices()
    rho = np.zeros((4, 4), dtype=complex)
    rho[0, 0] = 1
    cnot = np.eye(4)[:, [0, 3, 2, 1]]  # control qubit 0, target qubit 1
    for unitary, qubit in ((on_qubit(PAULI["X"], 0), 0), (cnot, 1)):
        rho = apply_channel(unitary @ rho @ unitary.conj().T, [on_qubit(k, qubit) for k in kraus])
    expect_counts(machine.result().counts, shots,
                  {f"{i >> 1}{i & 1}": rho[i, i].real for i in range(4)})


UNFIT_READ_OUTS = [
    [[np.nan, 1.0], [0.0, 1.0]],
    [[-0.5, 1.5], [0.0, 1.0]],
    [[0.9, 0.2], [0.0, 1.0]],
    [[0.5, 0.5]],
    [[1.0, 0.0], [0.0, 1.0], [0.0, 1.0]],
    [[1.0, 0.0], [0.0, 0.5, 0.5]],
]


@pytest.mark.parametrize("machine_type", MACHINES)
@pytest.mark.parametrize("read_out", UNFIT_READ_OUTS)
def test_unfit_read_out_matrices_are_refused_before_the_run(machine_type, read_out):
    machine = machine_type()
    machine.run(bell_program(), 50)
    before = machine.result()
    m = vexil3.QMeasure(1, 0)
    m.read_out_probs = read_out
    with pytest.raises(RuntimeError) as raised:
        machine.run(vexil3.QProg().append(gate("H", [1])).append(m), 50)
    assert str(raised.value) == ("the read-out matrix of qubit 1 is not a 2 x 2 matrix of probabilities "
                                 "whose rows sum to 1.")
    assert machine.result().counts == before.counts and machine.result().shots == 50


def test_two_qubit_karus_reads_its_first_listed_qubit_as_the_low_bit():
    gamma, shots = 0.4, 20000
    operators = [np.kron(I2, k) for k in vexil3.amplitude_damping_error(gamma).one_qubit_karus_matrices()]
    program = (vexil3.QProg().append(gate("X", [0])).append(gate("X", [1]))
               .append(vexil3.Karus([1, 0], operators)).measure(0, 0).measure(1, 1))
    machine = vexil3.CPUQVM()
    machine.run(program, shots)
    # The low bit of the operators is qubit 1: only qubit 1 decays.
    expect_counts(machine.result().counts, shots, {"01": gamma, "11": 1 - gamma})
    karus = vexil3.Karus([1, 0], operators)
    assert karus.qubits() == [1, 0]
    np.testing.assert_array_equal(karus.karus_matrices()[1], operators[1])


def test_float_machine_agrees_with_double():
    circuit = vexil3.QCircuit()
    for g in (gate("H", [0]), gate("RY", [1], [0.4]), gate("CNOT", [0, 2]), gate("U3", [2], [0.9, 0.2, 1.4]),
              gate("RZZ", [1, 2], [0.8]), gate("T", [0]), gate("SWAP", [0, 1])):
        circuit.append(g)
    start = np.array([0.5, 0, 0.5j, 0, 0, 0.5, 0, -0.5])
    results = []
    for machine_class in (vexil3.CPUQVM, vexil3.CPUQVMFloat):
        machine = machine_class()
        machine.init_state(start)
        machine.run(vexil3.QProg(circuit), 0)
        final = machine.result().final_state
        again = machine.evolve(circuit.dagger(), machine.current_state())
        results.append((final, again, machine.result().get_prob_list()))
    (final_d, again_d, probs_d), (final_f, again_f, probs_f) = results
    assert final_d.dtype == np.complex128 and again_f.dtype == np.complex64
    np.testing.assert_allclose(final_f, final_d, atol=1e-5)
    np.testing.assert_allclose(again_f, again_d, atol=1e-5)
    np.testing.assert_allclose(again_d, start, atol=1e-12)
    np.testing.assert_allclose(probs_f, probs_d, atol=1e-5)


def test_evolve_returns_new_arrays_and_init_state_takes_lists():
    machine = vexil3.CPUQVM()
    machine.init_state([0, 1, 0, 0])  # |q1 q0> = |01>
    machine.run(vexil3.QProg(), 0)
    state = machine.evolve(vexil3.QCircuit().append(gate("X", [1])))
    np.testing.assert_array_equal(state, [0, 0, 0, 1])
    state[3] = 5
    assert machine.current_state()[3] == 1
    # The given amplitudes replace the leading ones: [1, 0, 0, 1], then X on qubit 0.
    np.testing.assert_array_equal(machine.evolve(vexil3.QCircuit().append(gate("X", [0])), [1, 0]), [0, 1, 1, 0])


def random_state(rng, n, dtype=np.complex128):
    state = rng.standard_normal(1 << n) + 1j * rng.standard_normal(1 << n)
    return (state / np.linalg.norm(state)).astype(dtype)


def apply_one_qubit(state, matrix, qubit):
    """The matrix on one qubit of a state, qubit q being bit q of the index, through numpy's axes."""
    n = state.size.bit_length() - 1
    tensor = np.moveaxis(state.reshape((2,) * n), n - 1 - qubit, 0)
    return np.moveaxis(np.tensordot(matrix, tensor, axes=1), 0, n - 1 - qubit).reshape(-1)


HADAMARD = np.array([[1, 1], [1, -1]]) / np.sqrt(2)


@pytest.mark.parametrize("machine_class, dtype, tolerance", [
    (vexil3.CPUQVM, np.complex128, 1e-12), (vexil3.CPUQVMFloat, np.complex64, 1e-5)])
def test_state_copies_hold_the_engines_amplitudes(machine_class, dtype, tolerance):
    """States of 2^17 amplitudes, copied in and out on the engine's threads, against numpy's own products."""
    n = 17
    rng = np.random.default_rng(45)
    start = random_state(rng, n)
    machine = machine_class()
    machine.init_state(start)
    machine.run(vexil3.QProg(vexil3.QCircuit().append(gate("X", [3]))), 0)
    flipped = apply_one_qubit(start, PAULI["X"], 3)
    np.testing.assert_allclose(machine.result().final_state, flipped, rtol=0, atol=1e-7)
    current = machine.current_state()
    assert current.dtype == dtype and current.flags.writeable and current.flags.owndata
    np.testing.assert_allclose(current, flipped, rtol=0, atol=tolerance)
    evolved = machine.evolve(vexil3.QCircuit().append(gate("H", [16])).append(gate("H", [0])))
    expected = apply_one_qubit(apply_one_qubit(flipped, HADAMARD, 16), HADAMARD, 0)
    np.testing.assert_allclose(evolved, expected, rtol=0, atol=tolerance)
    other = random_state(rng, n, dtype)
    evolved = machine.evolve(vexil3.QCircuit().append(gate("Z", [9])), other)
    np.testing.assert_allclose(evolved, apply_one_qubit(other.astype(complex), PAULI["Z"], 9), rtol=0, atol=tolerance)
    evolved[0] = 7  # a new array: the engine keeps its amplitudes
    assert machine.current_state()[0] != 7


def test_record_probabilities_of_a_large_state_match_its_amplitudes():
    n = 17
    start = random_state(np.random.default_rng(46), n)
    machine = vexil3.CPUQVM()
    machine.init_state(start)
    machine.run(vexil3.QProg(), 0)
    result = machine.result()
    np.testing.assert_array_equal(result.final_state, start)
    probabilities = np.abs(start) ** 2
    np.testing.assert_allclose(result.get_prob_list(), probabilities, rtol=1e-12, atol=0)
    by_qubits_3_and_0 = probabilities.reshape((2,) * n).sum(axis=tuple(a for a in range(n) if a not in (n - 4, n - 1)))
    dictionary = result.get_prob_dict([3, 0])  # keys: qubit 0 first, then qubit 3
    for key, p in dictionary.items():
        assert p == pytest.approx(by_qubits_3_and_0[int(key[1]), int(key[0])], rel=1e-12)


# ---- noise models and quantum errors -----------------------------------------

def test_noise_model_registers_by_type_and_qubits():
    model = vexil3.NoiseModel()
    assert not model.is_enabled() and not model.check(GT.X, [0])
    e1, e2 = vexil3.pauli_x_error(0.1), vexil3.pauli_z_error(0.2)
    model.add_quantum_error(e1, GT.X, [0])
    model.add_quantum_error(e2, GT.X, [1])
    assert model.check(GT.X, [1]) and not model.check(GT.X, [2]) and model.is_enabled()
    assert [e.error_ops for e in model.get_quantum_error(GT.X, [0])] == [e1.error_ops, e2.error_ops]
    model.add_quantum_error(e1, GT.CZ, [2, 0, 1])
    assert model.check(GT.CZ, [2, 0]) and len(model.get_quantum_error(GT.CZ, [2, 0])) == 1
    model.add_all_qubit_quantum_error(e2, [GT.H, GT.Y])
    assert model.check(GT.H, [7]) and model.check(GT.Y, [3])


def test_quantum_error_forms_and_combinations():
    x = vexil3.pauli_x_error(0.1)
    assert x.noise_type == vexil3.NoiseOpType.PAULI_STRINGS and x.qubit_num == 1
    assert x.error_ops == pytest.approx({"X": 0.1, "I": 0.9})
    damping = vexil3.amplitude_damping_error(0.3)
    ops = damping.one_qubit_karus_matrices()
    np.testing.assert_allclose(sum(k.conj().T @ k for k in ops), I2, atol=1e-12)
    # tensor: first error on the first qubit, the low bit of the operator index.
    both = damping.tensor(vexil3.QuantumError([I2]))
    assert both.qubit_num == 2
    np.testing.assert_allclose(both.one_qubit_karus_matrices()[1], np.kron(I2, ops[1]), atol=1e-12)
    # compose: other first; expand: this error first.
    flip = vexil3.QuantumError([PAULI["X"]])
    np.testing.assert_allclose(damping.compose(flip).one_qubit_karus_matrices()[1], ops[1] @ PAULI["X"], atol=1e-12)
    np.testing.assert_allclose(damping.expand(flip).one_qubit_karus_matrices()[1], PAULI["X"] @ ops[1], atol=1e-12)
    pauli_pair = vexil3.QuantumError({"XI": 0.25, "II": 0.75})
    assert pauli_pair.qubit_num == 2
    circuit = vexil3.pauli_x_error(1.0).error_circuit([3])
    assert [(g.name, g.targets) for g in circuit.gate_operations()] == [("X", [3])]
    assert damping.error_karus([2]).qubits() == [2]
    assert vexil3.decoherence_error(10.0, 5.0, 0.0).qubit_num == 1
    assert vexil3.phase_damping_error(1.0).error_ops == pytest.approx({"Z": 0.5, "I": 0.5})
    assert vexil3.pauli_y_error(0.2).error_ops == pytest.approx({"Y": 0.2, "I": 0.8})


def _run_once(program, start=None):
    machine = vexil3.CPUQVM()
    if start is not None:
        machine.init_state(start)
    machine.run(program, 1)


def _on_new_model(call):
    call(vexil3.NoiseModel())


def _collapsing_measure(read_out):
    """X, a measurement with the given read-out matrix, X again (so the measurement collapses)."""
    m = vexil3.QMeasure(0, 0)
    m.read_out_probs = read_out
    return vexil3.QProg().append(gate("X", [0])).append(m).append(gate("X", [0]))


def _result_of_two_qubits():
    machine = vexil3.CPUQVM()
    machine.run(vexil3.QProg().append(gate("H", [1])), 0)
    return machine.result()


X1 = vexil3.pauli_x_error(0.1)
DAMP = vexil3.amplitude_damping_error(0.1)

ERROR_CASES = [
    (lambda: vexil3.QuantumError({}), "quantum error ops is empty."),
    (lambda: vexil3.QuantumError({"XA": 1.0}), "quantum error ops in [X, Y, Z, I]"),
    (lambda: vexil3.QuantumError([]), "karus matrices is empty"),
    (lambda: vexil3.QuantumError([I2, np.eye(4)]), "matrices param error"),
    (lambda: X1.tensor(DAMP), "tensor error_type error"),
    (lambda: vexil3.QuantumError({"XX": 1.0}).tensor(X1), "tensor qubit num error"),
    (lambda: DAMP.expand(DAMP.tensor(DAMP)), "expand qubit num error"),
    (lambda: DAMP.compose(DAMP.tensor(DAMP)), "compose qubit num error"),
    (lambda: vexil3.QuantumError({"XX": 1.0}).error_circuit([0]), "single gate quantum error qubits != 1."),
    (lambda: X1.error_circuit([0, 1, 2]), "error_circuit takes one or two qubits."),
    (lambda: DAMP.error_circuit([0]), "error_circuit needs an error given by Pauli strings."),
    (lambda: _on_new_model(lambda m: m.add_quantum_error(X1, GT.CZ, [3])), "double gate error at least 2 qubits."),
    (lambda: _on_new_model(lambda m: m.add_quantum_error(X1, GT.TOFFOLI, [0, 1, 2])),
     "add_quantum_error gate type error."),
    (lambda: _on_new_model(lambda m: m.add_read_out_error([[0.9, 0.2], [0.0, 1.0]], 0)),
     "single qubit read out arg error."),
    (lambda: _on_new_model(lambda m: m.add_read_out_error([[1.0, 0.0, 0.0], [0.0, 1.0]], 0)),
     "single qubit read out arg error."),
    (lambda: _on_new_model(lambda m: m.add_read_out_error([[-0.5, 1.5], [0.0, 1.0]], 0)),
     "single qubit read out arg error."),
    (lambda: _on_new_model(lambda m: m.add_all_qubit_read_out_error([[1, 0], [0, 1], [0, 1]])),
     "add_read_out_error arg error."),
    (lambda: _on_new_model(lambda m: m.get_quantum_error(GT.X, [0])), "get_quantum_error"),
    (lambda: _on_new_model(lambda m: m.set_single_gate_error(GT.CZ, X1, [0, 1])), "set qubits error"),
    (lambda: _on_new_model(lambda m: m.set_double_gate_error(GT.X, X1, [0])), "set qubits error"),
    (lambda: _on_new_model(lambda m: m.update_error_tuple(GT.CZ, 0, X1)), "update quantum error tuple error"),
    (lambda: _on_new_model(lambda m: m.update_error_tuple(GT.X, 0, 1, X1)), "update quantum error tuple error"),
    (lambda: _on_new_model(lambda m: m.add_quantum_error(DAMP, GT.CNOT, [0, 1])),
     "karus error on 1 qubit(s) does not fit gate CNOT on 2 qubit(s)."),
    (lambda: _run_once(vexil3.QProg().append(vexil3.Karus([0, 1, 2], [np.eye(8), np.eye(8)]))),
     "get_expectation_value error"),
    (lambda: _run_once(vexil3.QProg().append(vexil3.Karus([0], [np.full((2, 2), np.nan), I2]))),
     "Kraus operators leave no probability for the last operator (the others sum to nan)."),
    (lambda: _run_once(vexil3.QProg().append(vexil3.Karus([0], [np.eye(4)]))),
     "matrix has 16 entries, 4 expected."),
    (lambda: _run_once(_collapsing_measure([[1.0, 0.0]])),
     "the read-out matrix of qubit 0 is not a 2 x 2 matrix of probabilities whose rows sum to 1."),
    (lambda: _run_once(_collapsing_measure([[1.0, 0.0], [0.0, 1.0]]), start=[0, 0]),
     "state norm 0 cannot be measured."),
    (lambda: _run_once(vexil3.QProg().measure(0, 0), start=[0, 0]),
     "no positive finite probability to sample from."),
    (lambda: _run_once(bell_program(), start=[1, 0, 0]), "Error: init_state size."),
    (lambda: _run_once(bell_program(), start=[1, 0]), "init_state qubits num error."),
    (lambda: vexil3.CPUQVM().evolve(vexil3.QCircuit().append(gate("H", [0]))),
     "state holds 0 amplitudes, 0 qubits need 1."),
    (lambda: vexil3.CPUQVMFloat().evolve(vexil3.QCircuit(), [1, 0]),
     "a state of 2 amplitudes does not fit the machine's 0."),
    (lambda: _result_of_two_qubits().get_prob_dict([2]), "qubits_list arg error."),
    (lambda: _result_of_two_qubits().get_prob_list([0, 5]), "qubits_list arg error."),
]


@pytest.mark.parametrize("call, message", ERROR_CASES)
def test_library_errors_reach_python_with_their_text(call, message):
    with pytest.raises(RuntimeError) as raised:
        call()
    assert str(raised.value) == message


@pytest.mark.parametrize("call", [
    lambda: vexil3.CPUQVM().run("program", 10),
    lambda: vexil3.CPUQVM().run(bell_program(), -1),
    lambda: vexil3.CPUQVM().init_state("abc"),
    lambda: vexil3.NoiseModel().add_quantum_error(X1, "X", [0]),
    lambda: vexil3.NoiseModel().add_quantum_error(X1, 3, [0]),
    lambda: vexil3.QuantumError(0.5),
    lambda: vexil3.Karus([0], "not operators"),
    lambda: vexil3.QProg().append(X1),
])
def test_bad_argument_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("call, message", [
    (lambda: vexil3.Karus([0], [np.zeros((2, 3))]), r"square matrix, not of shape \(2 x 3\)"),
    (lambda: vexil3.QuantumError([np.zeros(4)]), r"square matrix, not of shape \(4\)"),
    (lambda: vexil3.CPUQVM().init_state(np.eye(2)), "one-dimensional"),
])
def test_badly_shaped_arrays_raise_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


# ---- documentation and example -----------------------------------------------

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_readme_section_runs_as_written():
    text = (ROOT / "README.md").read_text()
    section = text.split("## Running programs", 1)[1].split("\n## ", 1)[0]
    code = section.split("```python\n", 1)[1].split("```", 1)[0]
    namespace = {}
    exec(compile(code, "README.md", "exec"), namespace)
    assert namespace["result"].shots == 1000
    assert namespace["machine"].result().get_prob_dict() == pytest.approx({"00": 0.5, "01": 0, "10": 0, "11": 0.5})


def test_readme_names_only_files_that_exist():
    text = (ROOT / "README.md").read_text()
    named = set(re.findall(r"`([\w/.-]+\.(?:h|cpp|py|md|sh|txt|toml))`", text))
    tops = ("src", "include", "tests", "bench", "examples", "scripts")
    sources = {path.name for top in tops for path in (ROOT / top).rglob("*")} | {path.name for path in ROOT.iterdir()}
    missing = sorted(name for name in named if not ((ROOT / name).exists() if "/" in name else name in sources))
    assert missing == []


def test_noisy_bell_example_prints_the_histogram():
    shown = subprocess.run([sys.executable, str(ROOT / "examples" / "noisy_bell.py")], capture_output=True,
                           text=True, check=True, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}).stdout
    rows = {line[:2]: line.split()[1:] for line in shown.splitlines() if line[:2] in {"00", "01", "10", "11"}}
    assert sorted(rows) == ["00", "01", "10", "11"]
    # 00: noiseless count and its bar, noisy count and its bar, exact probability.
    count, bar, noisy_count, noisy_bar, exact = rows["00"]
    assert set(bar) == {"#"} and set(noisy_bar) == {"#"} and exact == "0.500"
    assert int(count) > int(noisy_count)
    # 01: never without noise (no bar), often with it.
    assert rows["01"][0] == "0" and int(rows["01"][1]) > 0 and rows["01"][-1] == "0.000"
