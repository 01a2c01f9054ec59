"""The large-program path: seeded runs repeat to the last shot, in both
precisions, run after run, on one thread or several, and in a fresh process
whatever that process transpiled before; ECHO and IDLE under any controls
run on it."""

import json
import os
import pathlib
import subprocess
import sys

import numpy as np

import vexil3

HERE = pathlib.Path(__file__).resolve().parent
MACHINES = ("CPUQVM", "CPUQVMFloat")


def oracle_program(n=18, oracles=40, seed=5):
    """H on every qubit, random three-qubit oracles, every qubit measured."""
    rng = np.random.default_rng(seed)
    prog = vexil3.QProg()
    for q in range(n):
        prog.append(vexil3.create_gate("H", [q], []))
    for _ in range(oracles):
        qubits = [int(q) for q in rng.choice(n, 3, replace=False)]
        unitary, _ = np.linalg.qr(rng.normal(size=(8, 8)) + 1j * rng.normal(size=(8, 8)))
        prog.append(vexil3.oracle(qubits, unitary))
    for q in range(n):
        prog.measure(q, q)
    return prog


def seeded_counts(machine_name, prog, shots=20000):
    vexil3.set_simulation_seed(151)
    try:
        machine = getattr(vexil3, machine_name)()
        machine.run(prog, shots)
        return machine.result().counts
    finally:
        vexil3.clear_simulation_seed()


def print_counts_of_fresh_process(transpile_first):
    """Both machines' counts, twice with a transpile of the same program
    between, as JSON. A transpile draws fresh random numbers for its
    synthesis; done first, it also builds the process's shared two-qubit
    decomposer from them."""
    prog = oracle_program()
    if transpile_first:
        vexil3.transpile(prog, [], {}, 2, [])
    first = {name: seeded_counts(name, prog) for name in MACHINES}
    vexil3.transpile(prog, [], {}, 2, [])
    print(json.dumps([first, {name: seeded_counts(name, prog) for name in MACHINES}]))


def counts_in_fresh_process(threads, transpile_first):
    probe = (f"import sys; sys.path.insert(0, {str(HERE)!r}); import test_large_program_path as t; "
             f"t.print_counts_of_fresh_process({transpile_first})")
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    done = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, env=env, timeout=300)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


# Each process sets its thread count before the library starts its threads.
def test_seeded_runs_repeat_across_runs_processes_and_thread_counts():
    one_thread = counts_in_fresh_process(1, transpile_first=True)
    three_threads = counts_in_fresh_process(3, transpile_first=False)
    for name in MACHINES:
        assert sum(one_thread[0][name].values()) == 20000
        assert one_thread[1][name] == one_thread[0][name], name
        assert three_threads[0][name] == one_thread[0][name], name
        assert three_threads[1][name] == one_thread[0][name], name


def test_echo_and_idle_under_two_or_three_controls_run_on_the_path():
    for kind, parameters in (("ECHO", []), ("IDLE", [4])):
        for controls in ([0, 3], [0, 3, 5]):
            inner = vexil3.QCircuit().append(vexil3.create_gate("H", [1], []))
            inner.append(vexil3.create_gate(kind, [1], parameters))
            prog = vexil3.QProg(18)
            for q in controls:
                prog.append(vexil3.create_gate("X", [q], []))
            prog.append(inner.control(controls)).measure(1, 0)
            counts = seeded_counts("CPUQVM", prog, shots=1000)
            assert set(counts) == {"0", "1"} and sum(counts.values()) == 1000, (kind, controls)
            assert abs(counts["1"] - 500) < 6 * np.sqrt(250), (kind, controls)
