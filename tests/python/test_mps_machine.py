"""Running programs on the matrix-product-state machine from Python."""

import numpy as np
import pytest

import vexil3


@pytest.fixture(autouse=True)
def seeded():
    vexil3.set_simulation_seed(20261214)
    yield
    vexil3.clear_simulation_seed()


def ghz_program(n):
    prog = vexil3.QProg().append(vexil3.create_gate("H", [0], []))
    for q in range(n - 1):
        prog.append(vexil3.create_gate("CNOT", [q, q + 1], []))
    for q in range(n):
        prog.measure(q, q)
    return prog


def test_hundred_qubit_ghz_samples_only_all_zeros_and_all_ones():
    machine = vexil3.MPSQVM()
    machine.run(ghz_program(100), 1000)
    result = machine.result()
    assert result.shots == 1000
    assert set(result.counts) <= {"0" * 100, "1" * 100}
    assert sum(result.counts.values()) == 1000
    assert abs(result.counts["0" * 100] - 500) <= 6 * np.sqrt(250)
    assert len(result.final_state) == 0


def test_noise_model_default_and_held_state():
    machine = vexil3.MPSQVM()
    held = np.zeros(4, dtype=complex)
    held[2] = 1  # qubit 1 set
    machine.init_state(held)
    prog = vexil3.QProg().append(vexil3.create_gate("X", [0], [])).measure(0, 0).measure(1, 1)
    machine.run(prog, 50, vexil3.NoiseModel())
    assert machine.result().counts == {"11": 50}

    model = vexil3.NoiseModel()
    model.add_all_qubit_quantum_error(vexil3.depolarizing_error(0.5), [vexil3.GateType.X])
    machine.run(prog, 2000, model)
    counts = machine.result().counts
    assert set(counts) <= {"10", "11"} and sum(counts.values()) == 2000
    dense = vexil3.CPUQVM()
    dense.init_state(held)
    dense.run(prog, 2000, model)
    p_mps, p_dense = counts.get("10", 0) / 2000, dense.result().counts.get("10", 0) / 2000
    assert 0 < p_mps < 1
    sigma = np.sqrt(2000 * (p_mps * (1 - p_mps) + p_dense * (1 - p_dense)))
    assert abs(counts.get("10", 0) - dense.result().counts.get("10", 0)) <= 6 * sigma


def test_refusals_reach_python_as_runtime_errors():
    machine = vexil3.MPSQVM()
    machine.init_state(np.array([1, 0], dtype=complex))
    prog = vexil3.QProg().append(vexil3.create_gate("CNOT", [0, 1], []))
    with pytest.raises(RuntimeError, match="the held state has 2 amplitudes"):
        machine.run(prog, 1)
    with pytest.raises(TypeError):
        machine.run(prog, -1)


def test_w_state_from_far_apart_gates_samples_one_hot_outcomes_evenly():
    # Qubit 0 hands 1/n of the excitation to each other qubit in turn through
    # a controlled RY and a CNOT back: every two-qubit gate joins qubit 0 to
    # a qubit further away, so the sites end far from sorted.
    n, shots = 12, 3000
    prog = vexil3.QProg().append(vexil3.create_gate("X", [0], []))
    for i in range(1, n):
        theta = 2 * np.arcsin(np.sqrt(1 / (n - i + 1)))
        prog.append(vexil3.create_gate("RY", [i], [theta]).control([0]))
        prog.append(vexil3.create_gate("CNOT", [i, 0], []))
    for q in reversed(range(n)):
        prog.measure(q, n - 1 - q)
    machine = vexil3.MPSQVM()
    machine.run(prog, shots)
    counts = machine.result().counts
    one_hot = {"0" * (n - 1 - c) + "1" + "0" * c for c in range(n)}
    assert set(counts) <= one_hot and sum(counts.values()) == shots
    sigma = np.sqrt(shots * (1 / n) * (1 - 1 / n))
    for text in one_hot:
        assert abs(counts.get(text, 0) - shots / n) <= 6 * sigma
