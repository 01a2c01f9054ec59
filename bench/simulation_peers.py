"""Simulation beside qulacs and qiskit-aer, and the numpy and channel paths.

1. The same random circuits (layers of H, of RZ, of CNOT on neighbours, and
   of U3 with CZ) at 16, 20, 22 and 24 qubits: our Python path
   (quantum_info.StateVector(n).evolve), qulacs (QuantumState and
   QuantumCircuit.update_quantum_state) and qiskit-aer (statevector method,
   fusion off), with all threads and with one thread. Each time is the median
   of five runs that alternate between the simulators; ratios are ours / peer.
2. numpy in and out: StateVector(array) and ndarray() at 2^22 amplitudes,
   Matrix(array), Matrix.ndarray() and Unitary.ndarray() at 4096 x 4096,
   each against numpy's own copy() of the same array.
3. DensityMatrix.evolve of a 10-qubit, 200-gate circuit.
4. Channel conversions at 1 to 4 qubits beside qiskit.quantum_info.
5. Shots: GHZ, graph-state, Bernstein-Vazirani and QNN circuits on 20 qubits,
   measured, 1000 shots through CPUQVM.run (large-program path on) and
   result().counts, beside qiskit-aer's statevector method with the same
   shots; exact probabilities (0 shots) beside aer's saved probabilities.
   Each simulator runs in a process of its own (two rounds, alternating).
6. Reading a result: CPUQVM.run(prog, 0), result() and final_state on the
   24-qubit GHZ and graph-state circuits, beside
   quantum_info.StateVector(24).evolve of the same circuit and ndarray().
7. Threads: four 40-qubit MPS programs (brickwork, depth 10, 100 shots) on
   four Python threads at once, beside the same four runs one after another.

    PYTHONPATH=build/python .venv-bench/bin/python bench/simulation_peers.py
"""

import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

QUBITS = (16, 20, 22, 24)
LAYERS = 4
RUNS = 5
KINDS = ("H", "RZ", "CNOT", "U3+CZ")


def circuit_spec(kind, n, seed=7):
    """Gates as (name, qubits, parameters), the same for every simulator."""
    rng = np.random.default_rng(seed)
    gates = []
    for layer in range(LAYERS):
        if kind == "H":
            gates += [("h", [q], []) for q in range(n)]
        elif kind == "RZ":
            gates += [("rz", [q], [float(rng.uniform(-3, 3))]) for q in range(n)]
        elif kind == "CNOT":
            gates += [("cx", [q, q + 1], []) for q in range(layer % 2, n - 1, 2)]
        else:
            gates += [("u3", [q], list(map(float, rng.uniform(-3, 3, 3)))) for q in range(n)]
            gates += [("cz", [q, q + 1], []) for q in range(layer % 2, n - 1, 2)]
    return gates


def ours_runner(n, gates):
    import quantum_info
    import vexil3
    names = {"h": "H", "rz": "RZ", "cx": "CNOT", "u3": "U3", "cz": "CZ"}
    circuit = vexil3.QCircuit()
    for name, qubits, params in gates:
        circuit.append(vexil3.create_gate(names[name], qubits, params) if params
                       else vexil3.create_gate(names[name], qubits))
    return lambda: quantum_info.StateVector(n).evolve(circuit)


def qulacs_runner(n, gates):
    from qulacs import QuantumCircuit, QuantumState
    circuit = QuantumCircuit(n)
    for name, qubits, params in gates:
        if name == "h":
            circuit.add_H_gate(qubits[0])
        elif name == "rz":
            circuit.add_RZ_gate(qubits[0], -params[0])  # qulacs' rotation sign is the opposite
        elif name == "cx":
            circuit.add_CNOT_gate(qubits[0], qubits[1])
        elif name == "u3":
            circuit.add_U3_gate(qubits[0], *params)
        else:
            circuit.add_CZ_gate(qubits[0], qubits[1])

    def run():
        state = QuantumState(n)
        circuit.update_quantum_state(state)
    return run


def aer_runner(n, gates, threads):
    from qiskit import QuantumCircuit
    from qiskit_aer import AerSimulator
    circuit = QuantumCircuit(n)
    for name, qubits, params in gates:
        if name == "u3":
            circuit.u(*params, qubits[0])
        else:
            getattr(circuit, name)(*params, *qubits)
    circuit.save_statevector()
    simulator = AerSimulator(method="statevector", fusion_enable=False,
                             max_parallel_threads=0 if threads == "all" else 1)
    return lambda: simulator.run(circuit).result()


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def circuits(threads):
    """Median seconds per simulator and case, in this process's thread setting."""
    figures = {}
    for n in QUBITS:
        for kind in KINDS:
            gates = circuit_spec(kind, n)
            runners = {"ours": ours_runner(n, gates), "qulacs": qulacs_runner(n, gates),
                       "aer": aer_runner(n, gates, threads)}
            times = {name: [] for name in runners}
            for name, run in runners.items():
                run()  # warm-up
            for _ in range(RUNS):
                for name, run in runners.items():
                    times[name].append(timed(run))
            figures[f"{n}/{kind}"] = {name: statistics.median(t) for name, t in times.items()}
    return figures


def best(function, runs=RUNS):
    return min(timed(function) for _ in range(runs))


def numpy_paths():
    import quantum_info
    import vexil3
    rng = np.random.default_rng(3)
    vector = rng.normal(size=1 << 22) + 1j * rng.normal(size=1 << 22)
    vector /= np.linalg.norm(vector)
    matrix = rng.normal(size=(4096, 4096)) + 1j * rng.normal(size=(4096, 4096))
    state = quantum_info.StateVector(vector)
    dense = quantum_info.Matrix(matrix)
    circuit = vexil3.QCircuit()
    for q in range(12):
        circuit.append(vexil3.create_gate("H", [q]))
    unitary = quantum_info.Unitary(circuit)
    vector_copy, matrix_copy = best(vector.copy), best(matrix.copy)
    return {
        "StateVector(array) 2^22": best(lambda: quantum_info.StateVector(vector)) / vector_copy,
        "StateVector.ndarray() 2^22": best(state.ndarray) / vector_copy,
        "Matrix(array) 4096^2": best(lambda: quantum_info.Matrix(matrix)) / matrix_copy,
        "Matrix.ndarray() 4096^2": best(dense.ndarray) / matrix_copy,
        "Unitary.ndarray() 4096^2": best(unitary.ndarray) / matrix_copy,
    }


def density_evolution():
    import quantum_info
    import vexil3
    rng = np.random.default_rng(5)
    circuit = vexil3.QCircuit()
    for _ in range(200):
        kind = rng.integers(3)
        q = int(rng.integers(9))
        if kind == 0:
            circuit.append(vexil3.create_gate("H", [q]))
        elif kind == 1:
            circuit.append(vexil3.create_gate("RZ", [q], [float(rng.uniform(-3, 3))]))
        else:
            circuit.append(vexil3.create_gate("CNOT", [q, q + 1]))
    rho = quantum_info.DensityMatrix(10)
    return best(lambda: rho.evolve(circuit), 3)


def channels():
    import quantum_info
    import qiskit.quantum_info as qk
    rng = np.random.default_rng(1)
    rows = []
    for n in (1, 2, 3, 4):
        d = 2 ** n
        ops = [np.linalg.qr(rng.normal(size=(d, d)) + 1j * rng.normal(size=(d, d)))[0] / 2 for _ in range(4)]
        ours_kraus, peer_kraus = quantum_info.Kraus(ops), qk.Kraus(ops)
        ours_choi, peer_choi = quantum_info.Choi(ours_kraus), qk.Choi(peer_kraus)
        for label, mine, theirs in [
                ("Kraus->Choi", lambda: quantum_info.Choi(ours_kraus), lambda: qk.Choi(peer_kraus)),
                ("Kraus->SuperOp", lambda: quantum_info.SuperOp(ours_kraus), lambda: qk.SuperOp(peer_kraus)),
                ("Kraus->Chi", lambda: quantum_info.Chi(ours_kraus), lambda: qk.Chi(peer_kraus)),
                ("Kraus->PTM", lambda: quantum_info.PTM(ours_kraus), lambda: qk.PTM(peer_kraus)),
                ("Choi->SuperOp", lambda: quantum_info.SuperOp(ours_choi), lambda: qk.SuperOp(peer_choi)),
                ("Choi->Chi", lambda: quantum_info.Chi(ours_choi), lambda: qk.Chi(peer_choi)),
                ("Choi->Kraus", lambda: quantum_info.Kraus(ours_choi), lambda: qk.Kraus(peer_choi))]:
            a, b = best(mine, 7), best(theirs, 7)
            rows.append((n, label, a, b))
    return rows


SHOT_QUBITS = 20
SHOTS = 1000
READ_OUT_QUBITS = 24


def ghz_gates(n):
    return [("h", [0], [])] + [("cx", [q, q + 1], []) for q in range(n - 1)]


def graph_state_gates(n, seed=10):
    """H on every qubit, then CZ on the edges of a random 2-regular graph (a ring in random order)."""
    order = np.random.default_rng(seed).permutation(n)
    return [("h", [q], []) for q in range(n)] + [
        ("cz", sorted([int(order[i]), int(order[(i + 1) % n])]), []) for i in range(n)]


def bernstein_vazirani_gates(n, seed=11):
    """n - 1 data qubits and one ancilla (the last) for a random hidden string."""
    secret = np.random.default_rng(seed).integers(2, size=n - 1)
    gates = [("x", [n - 1], [])] + [("h", [q], []) for q in range(n)]
    gates += [("cx", [q, n - 1], []) for q in range(n - 1) if secret[q]]
    return gates + [("h", [q], []) for q in range(n - 1)]


def qnn_gates(n, seed=12):
    """A ZZ feature map (full entanglement, one repetition) and a RealAmplitudes ansatz (reverse-linear, one
    repetition) with random parameters."""
    rng = np.random.default_rng(seed)
    x = rng.uniform(0, np.pi, n)
    gates = [("h", [q], []) for q in range(n)] + [("p", [q], [2 * float(x[q])]) for q in range(n)]
    for i in range(n):
        for j in range(i + 1, n):
            gates += [("cx", [i, j], []), ("p", [j], [2 * float((np.pi - x[i]) * (np.pi - x[j]))]),
                      ("cx", [i, j], [])]
    gates += [("ry", [q], [float(rng.uniform(-np.pi, np.pi))]) for q in range(n)]
    gates += [("cx", [q, q + 1], []) for q in reversed(range(n - 1))]
    return gates + [("ry", [q], [float(rng.uniform(-np.pi, np.pi))]) for q in range(n)]


SHOT_CIRCUITS = {"GHZ": (ghz_gates, None), "graph state": (graph_state_gates, None),
                 "BV": (bernstein_vazirani_gates, -1), "QNN": (qnn_gates, None)}


def measured_qubits(n, leave_out):
    return list(range(n if leave_out is None else n + leave_out))


def ours_program(n, gates, measured):
    import vexil3
    names = {"h": "H", "x": "X", "cx": "CNOT", "cz": "CZ", "p": "P", "ry": "RY", "u3": "U3"}
    prog = vexil3.QProg()
    for name, qubits, params in gates:
        prog.append(vexil3.create_gate(names[name], qubits, list(params)))
    for q in measured:
        prog.measure(q, q)
    return prog


def ours_circuit(gates):
    return ours_program(0, gates, []).to_circuit()


def aer_circuit(n, gates, measured):
    from qiskit import QuantumCircuit
    circuit = QuantumCircuit(n, len(measured))
    for name, qubits, params in gates:
        getattr(circuit, name)(*params, *qubits)
    if measured:
        circuit.measure(measured, measured)
    return circuit


def interleaved_medians(runners, runs=RUNS):
    for run in runners.values():
        run()  # warm-up
    times = {name: [] for name in runners}
    for _ in range(runs):
        for name, run in runners.items():
            times[name].append(timed(run))
    return {name: statistics.median(t) for name, t in times.items()}


def shot_runners(side, n, gates, measured):
    """The sampled and the exact run of one circuit on one side ("ours" or "aer")."""
    if side == "ours":
        import vexil3
        machine = vexil3.CPUQVM()
        prog, exact_prog = ours_program(n, gates, measured), ours_program(n, gates, [])

        def ours_shots():
            machine.run(prog, SHOTS)
            return machine.result().counts

        def ours_exact():
            machine.run(exact_prog, 0)
            return machine.result().get_prob_list(measured)

        return ours_shots, ours_exact
    from qiskit_aer import AerSimulator
    aer = AerSimulator(method="statevector")
    sampled, exact = aer_circuit(n, gates, measured), aer_circuit(n, gates, [])
    exact.save_probabilities(measured)
    return (lambda: aer.run(sampled, shots=SHOTS).result().get_counts(),
            lambda: aer.run(exact, shots=1).result().data())


def shot_times(side):
    """Seconds of each run of every shot circuit on one side, in this process alone, after a warm-up run."""
    figures = {}
    for label, (make, leave_out) in SHOT_CIRCUITS.items():
        gates = make(SHOT_QUBITS)
        runners = shot_runners(side, SHOT_QUBITS, gates, measured_qubits(SHOT_QUBITS, leave_out))
        figures[label] = {}
        for kind, run in zip(("shots", "exact"), runners):
            run()
            figures[label][kind] = [timed(run) for _ in range(RUNS)]
    return figures


def shots(rounds=2):
    """Median seconds of 1000 shots and of the exact probabilities, ours and aer's, per circuit.

    Each side runs in a process of its own, the processes alternating: in one
    process, each simulator's OpenMP and BLAS threads, spinning after its own
    run, would take the cores the other's next run needs."""
    times = {}
    for _ in range(rounds):
        for side in ("ours", "aer"):
            out = subprocess.run([sys.executable, __file__, "--shots", side], check=True, capture_output=True,
                                 text=True).stdout
            for label, kinds in json.loads(out.strip().splitlines()[-1]).items():
                for kind, seconds in kinds.items():
                    times.setdefault(label, {}).setdefault(f"{side} {kind}", []).extend(seconds)
    return {label: {key: statistics.median(t) for key, t in figures.items()} for label, figures in times.items()}


def print_shots():
    print(f"{SHOT_QUBITS} qubits, {SHOTS} shots, large-program path on, each simulator in a process of its own:")
    print(f"{'circuit':12} {'ours s':>8} {'aer s':>8} {'ratio':>6} {'exact ours':>11} {'exact aer':>10} {'ratio':>6}")
    for label, t in shots().items():
        print(f"{label:12} {t['ours shots']:8.4f} {t['aer shots']:8.4f} {t['ours shots'] / t['aer shots']:6.2f}"
              f" {t['ours exact']:11.4f} {t['aer exact']:10.4f} {t['ours exact'] / t['aer exact']:6.2f}")


def read_out():
    """Median seconds of run + result() + final_state and of StateVector.evolve + ndarray(), per circuit."""
    import quantum_info
    import vexil3
    machine = vexil3.CPUQVM()
    figures = {}
    for label, make in (("GHZ", ghz_gates), ("graph state", graph_state_gates)):
        n = READ_OUT_QUBITS
        circuit = ours_circuit(make(n))
        prog = vexil3.QProg(circuit)

        def through_machine():
            machine.run(prog, 0)
            return machine.result().final_state

        figures[label] = interleaved_medians({
            "machine": through_machine,
            "state": lambda: quantum_info.StateVector(n).evolve(circuit).ndarray()})
    return figures


def print_read_out():
    print(f"Reading a {READ_OUT_QUBITS}-qubit result:")
    print(f"{'circuit':12} {'run+result+final_state s':>25} {'StateVector+ndarray s':>22} {'ratio':>6}")
    for label, t in read_out().items():
        print(f"{label:12} {t['machine']:25.4f} {t['state']:22.4f} {t['machine'] / t['state']:6.2f}")


THREADS = 4
MPS_QUBITS = 40
MPS_DEPTH = 10
MPS_SHOTS = 100


def mps_brickwork(seed):
    rng = np.random.default_rng(seed)
    gates = []
    for layer in range(MPS_DEPTH):
        gates += [("u3", [q], list(map(float, rng.uniform(-3, 3, 3)))) for q in range(MPS_QUBITS)]
        gates += [("cx", [q, q + 1], []) for q in range(layer % 2, MPS_QUBITS - 1, 2)]
    return ours_program(MPS_QUBITS, gates, range(MPS_QUBITS))


def mps_threads(shots, runs=3):
    """Median seconds of four MPS runs one after another and on four threads at once."""
    from concurrent.futures import ThreadPoolExecutor
    import vexil3
    programs = [mps_brickwork(seed) for seed in range(THREADS)]

    def run(prog):
        machine = vexil3.MPSQVM()
        machine.run(prog, shots)
        return machine.result().counts

    with ThreadPoolExecutor(max_workers=THREADS) as pool:
        return interleaved_medians({"serial": lambda: [run(p) for p in programs],
                                    "threads": lambda: list(pool.map(run, programs))}, runs)


def print_threads():
    print(f"{THREADS} MPS runs ({MPS_QUBITS} qubits, brickwork depth {MPS_DEPTH}), one after another and on"
          f" {THREADS} threads at once:")
    for shots in (0, MPS_SHOTS):
        t = mps_threads(shots)
        print(f"{shots:4} shots: {t['serial']:8.3f} s and {t['threads']:8.3f} s, ratio {t['threads'] / t['serial']:.2f}")


def child(threads):
    print(json.dumps(circuits(threads)))


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--child":
        return child(sys.argv[2])
    if len(sys.argv) > 2 and sys.argv[1] == "--shots":
        return print(json.dumps(shot_times(sys.argv[2])))
    print(f"cores: {os.cpu_count()}")
    results = {}
    for threads in ("all", "1"):
        env = dict(os.environ)
        if threads == "1":
            env["OMP_NUM_THREADS"] = "1"
        out = subprocess.run([sys.executable, __file__, "--child", threads], env=env, check=True,
                             capture_output=True, text=True).stdout
        results[threads] = json.loads(out.strip().splitlines()[-1])
    print(f"{'threads':8} {'case':12} {'ours s':>9} {'qulacs s':>9} {'aer s':>9} {'/qulacs':>8} {'/aer':>6}")
    for threads, figures in results.items():
        for case, t in figures.items():
            print(f"{threads:8} {case:12} {t['ours']:9.4f} {t['qulacs']:9.4f} {t['aer']:9.4f}"
                  f" {t['ours'] / t['qulacs']:8.2f} {t['ours'] / t['aer']:6.2f}")
    for kind in KINDS:
        speedup = results["1"][f"24/{kind}"]["ours"] / results["all"][f"24/{kind}"]["ours"]
        print(f"24 qubits {kind}: all threads vs one thread {speedup:.2f}x")
    for label, ratio in numpy_paths().items():
        print(f"{label:28} {ratio:6.2f}x numpy copy()")
    print(f"DensityMatrix.evolve 10 qubits 200 gates: {density_evolution():.4f} s")
    print(f"{'n':2} {'conversion':15} {'ours us':>9} {'qiskit us':>10} {'ratio':>6}")
    for n, label, a, b in channels():
        print(f"{n:2} {label:15} {a * 1e6:9.1f} {b * 1e6:10.1f} {a / b:6.2f}")
    print_shots()
    print_read_out()
    print_threads()


if __name__ == "__main__":
    main()
