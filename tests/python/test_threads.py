"""Calls that compute without the interpreter lock, run from several Python
threads at once: each gives what it gives on one thread."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import vexil3

ROUNDS = 3


@pytest.fixture(autouse=True)
def seeded():
    vexil3.set_simulation_seed(20261215)
    yield
    vexil3.clear_simulation_seed()


def gate(name, qubits, parameters=()):
    return vexil3.create_gate(name, qubits, list(parameters))


def random_circuit(rng, n, layers):
    circuit = vexil3.QCircuit()
    for layer in range(layers):
        for q in range(n):
            circuit.append(gate("U3", [q], rng.uniform(-3, 3, 3)))
        for q in range(layer % 2, n - 1, 2):
            circuit.append(gate("CNOT", [q, q + 1]))
    return circuit


def final_state(machine_type, circuit):
    def run():
        machine = machine_type()
        machine.run(vexil3.QProg(circuit), 0)
        return machine.result().final_state
    return run


def evolved(circuit, then):
    def run():
        machine = vexil3.CPUQVM()
        machine.run(vexil3.QProg(circuit), 0)
        return machine.evolve(then)
    return run


def mps_counts(circuit, n, flipped):
    """The circuit, its inverse and X on the flipped qubits: every shot reads the flipped pattern."""
    prog = vexil3.QProg().append(circuit).append(circuit.dagger())
    for q in flipped:
        prog.append(gate("X", [q]))
    for q in range(n):
        prog.measure(q, q)

    def run():
        machine = vexil3.MPSQVM()
        machine.run(prog, 50)
        return machine.result().counts
    return run


def noisy_counts(pattern, n=5):
    """X where the pattern has a 1, else Y followed by a certain bit flip: every shot reads the pattern."""
    model = vexil3.NoiseModel()
    model.add_all_qubit_quantum_error(vexil3.pauli_x_error(1.0), [vexil3.GateType.Y])
    prog = vexil3.QProg()
    for q in range(n):
        prog.append(gate("X" if pattern >> q & 1 else "Y", [q]))
    for q in range(n):
        prog.measure(q, q)

    def run():
        machine = vexil3.CPUQVM()
        machine.run(prog, 100, model)
        return machine.result().counts
    return run


def tasks():
    rng = np.random.default_rng(8)
    small, wide = random_circuit(rng, 10, 6), random_circuit(rng, 18, 3)
    brickwork = random_circuit(rng, 24, 6)
    text = vexil3.QProg(random_circuit(rng, 5, 4)).tessarir()
    return {
        "CPUQVM run": final_state(vexil3.CPUQVM, small),
        "CPUQVM run, large-program path": final_state(vexil3.CPUQVM, wide),
        "CPUQVMFloat run": final_state(vexil3.CPUQVMFloat, small),
        "CPUQVM evolve": evolved(small, random_circuit(rng, 10, 2)),
        "MPSQVM run": mps_counts(brickwork, 24, [1, 4, 23]),
        "noisy CPUQVM run": noisy_counts(0b10110),
        "another noisy CPUQVM run": noisy_counts(0b01001),
        "transpile": lambda: vexil3.transpile(vexil3.QProg(small), optimization_level=2).tessarir(),
        "decompose": lambda: vexil3.decompose(small, ["CZ", "U3"]).tessarir(),
        "QProg from text": lambda: vexil3.QProg(text).tessarir(),
    }


def same(a, b):
    if isinstance(a, np.ndarray):
        return a.shape == b.shape and np.allclose(a, b, rtol=0, atol=1e-12)
    return a == b


def test_calls_on_several_threads_at_once_give_their_one_thread_results():
    work = tasks()
    alone = {name: run() for name, run in work.items()}
    assert alone["MPSQVM run"] == {"100000000000000000010010": 50}
    assert alone["noisy CPUQVM run"] == {"10110": 100} and alone["another noisy CPUQVM run"] == {"01001": 100}
    with ThreadPoolExecutor(max_workers=8) as pool:
        futures = [(name, pool.submit(run)) for _ in range(ROUNDS) for name, run in work.items()]
        for name, future in futures:
            assert same(future.result(), alone[name]), name


def test_one_machine_shared_by_threads_serves_one_call_at_a_time():
    rng = np.random.default_rng(9)
    circuits = [random_circuit(rng, 12, 4) for _ in range(4)]
    states = [final_state(vexil3.CPUQVM, c)() for c in circuits]
    machine = vexil3.CPUQVM()

    def run_and_read(circuit):
        machine.run(vexil3.QProg(circuit), 0)
        return machine.result().final_state

    with ThreadPoolExecutor(max_workers=4) as pool:
        read = list(pool.map(run_and_read, circuits * ROUNDS))
    # Another thread may run between a run and its read-out, but every record
    # read is one whole run's.
    for state in read:
        assert any(same(state, expected) for expected in states)


def test_seed_calls_and_state_copies_complete_while_another_thread_runs():
    """A long sampling run and a long evolution hold their machines while another thread reseeds and
    copies states in and out of its own machine, and a third reads the running machine (served after
    the run); every call returns what it returns on one thread."""
    shots = 400_000
    sampling = vexil3.QProg()
    for q in range(3):
        sampling.append(gate("H", [q]))
    for q in range(3):
        sampling.measure(q, q)
    rng = np.random.default_rng(11)
    wide = random_circuit(rng, 20, 4)
    running, evolving, copying = vexil3.CPUQVM(), vexil3.CPUQVM(), vexil3.CPUQVMFloat()
    evolving.run(vexil3.QProg(wide), 0)
    expected_evolution = np.array(evolving.result().final_state)
    evolving.run(vexil3.QProg().append(gate("I", [19])), 0)  # |0...0> on 20 qubits
    running.run(sampling, 1)  # so that a read before the long run finds the same 3 qubits
    start = (rng.standard_normal(1 << 18) + 1j * rng.standard_normal(1 << 18)).astype(np.complex64)
    start /= np.linalg.norm(start)

    def reseed_and_copy():
        for round_ in range(20):
            vexil3.set_simulation_seed(round_)
            copying.init_state(start)
            copying.run(vexil3.QProg(), 0)
            assert np.array_equal(copying.current_state(), start)
            assert np.array_equal(copying.result().final_state, start.astype(np.complex128))
            vexil3.clear_simulation_seed()
        return True

    with ThreadPoolExecutor(max_workers=4) as pool:
        run = pool.submit(lambda: running.run(sampling, shots) or running.result())
        evolution = pool.submit(lambda: evolving.evolve(wide))
        copies = pool.submit(reseed_and_copy)
        read = pool.submit(lambda: running.current_state())
        assert copies.result(timeout=300)
        record = run.result(timeout=300)
        assert sum(record.counts.values()) == shots and set(record.counts) <= {f"{k:03b}" for k in range(8)}
        assert read.result(timeout=300).shape == (8,)
        assert same(evolution.result(timeout=300), expected_evolution)
