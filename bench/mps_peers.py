"""The MPS machine beside qiskit-aer's matrix_product_state method.

Each circuit is built once as a list of gates and given to both simulators:
- GHZ: H on qubit 0, then CNOT along the chain.
- W state: the excitation starts on qubit 0 and is handed out to every other
  qubit in turn by a controlled RY from qubit 0 and a CNOT back, so that every
  two-qubit gate joins qubit 0 to a qubit further away.
- Graph state: H on every qubit and CZ on the edges of a random graph in
  which every vertex has degree 3 (seeded).
- Far graph state: H on every qubit and CZ on n random edges, each between
  qubits at least n/4 apart (seed 232, whose cuts need the same bonds in both
  simulators' site orders: 32, 256 and 128 at 30, 40 and 50 qubits).
- Phase estimation on 14 qubits: 9 counting qubits in superposition, 5
  state qubits rotated by RY; counting qubit j controls 2^j applications of
  an operator made of three multi-controlled rotations on the state qubits,
  then the inverse QFT on the counting qubits. A rotation with c controls
  reaches aer as a unitary on its c + 1 qubits (its MPS method takes no
  multi-controlled rotations).
- QAOA on 16 qubits: three layers of RZZ on the edges of the degree-3 graph
  and RX on every qubit, after H on every qubit.
Every qubit is measured and the run takes the case's shots: ours is
`vexil3.MPSQVM().run(prog, shots)`, aer's `AerSimulator(method=
"matrix_product_state").run(circuit, shots=shots).result()`. Each figure is
the median of five runs that alternate between the two simulators, after a
warm-up run of each; the ratio is ours / aer. Each case first runs once in
a fresh interpreter per simulator: one that has not finished within LIMIT
seconds is stopped and the case reported as over the limit. With --threads
one both simulators run on one thread (OMP_NUM_THREADS=1 and aer's
max_parallel_threads=1); by default each takes all it wants. --cases picks
cases by kind (comma-separated).

    PYTHONPATH=build/python .venv-bench/bin/python bench/mps_peers.py [--threads one] [--cases far,qpe]
"""

import argparse
import math
import os
import random
import statistics
import subprocess
import sys
import time

RUNS = 5
LIMIT = 120
# (kind, qubits, shots)
CASES = (("GHZ", 50, 1000), ("GHZ", 100, 1000), ("W", 50, 1000), ("W", 100, 1000),
         ("graph", 16, 1000), ("graph", 20, 1000), ("graph", 50, 1000),
         ("far", 30, 1), ("far", 30, 1000), ("far", 40, 1), ("far", 40, 1000),
         ("far", 50, 1), ("far", 50, 1000), ("qpe", 14, 1000), ("qaoa", 16, 1000))


def ghz(n):
    return [("h", [0], [])] + [("cx", [q, q + 1], []) for q in range(n - 1)]


def controlled_ry(theta, control, target):
    return [("ry", [target], [theta / 2]), ("cx", [control, target], []),
            ("ry", [target], [-theta / 2]), ("cx", [control, target], [])]


def w_state(n):
    """Qubit 0 keeps 1/n of the excitation; each step moves 1/n of it to one more qubit."""
    gates = [("x", [0], [])]
    for i in range(1, n):
        theta = 2 * math.asin(math.sqrt(1 / (n - i + 1)))
        gates += controlled_ry(theta, 0, i) + [("cx", [i, 0], [])]
    return gates


def degree_three_edges(n, seed=11):
    """A random simple graph with every vertex of degree 3, by pairing three stubs per vertex."""
    rng = random.Random(seed)
    while True:
        stubs = [v for v in range(n) for _ in range(3)]
        rng.shuffle(stubs)
        edges = {tuple(sorted(stubs[i:i + 2])) for i in range(0, len(stubs), 2)}
        if len(edges) == len(stubs) // 2 and all(a != b for a, b in edges):
            return sorted(edges)


def graph_state(n):
    return [("h", [q], []) for q in range(n)] + [("cz", list(e), []) for e in degree_three_edges(n)]


def far_edges(n, seed=232):
    """n distinct random edges, each between qubits at least n/4 apart."""
    rng = random.Random(seed)
    edges = set()
    while len(edges) < n:
        a, b = rng.sample(range(n), 2)
        if abs(a - b) >= n // 4:
            edges.add((min(a, b), max(a, b)))
    return sorted(edges)


def far_graph_state(n):
    return [("h", [q], []) for q in range(n)] + [("cz", list(e), []) for e in far_edges(n)]


def controlled(name, controls, target, angle):
    """A rotation on `target` where every control is 1: ("c" + name, controls + [target], [angle])."""
    return ("c" + name, list(controls) + [target], [angle])


def phase_estimation(n):
    """9 counting qubits, the rest state qubits; counting qubit j controls 2^j applications of the operator."""
    counting, state = list(range(9)), list(range(9, n))
    operator = [("ry", [state[0], state[1]], state[4], 0.7),
                ("rz", [state[3]], state[2], 1.3),
                ("ry", [state[2], state[4]], state[1], 0.45)]
    gates = [("h", [q], []) for q in counting]
    gates += [("ry", [q], [0.3 + 0.2 * i]) for i, q in enumerate(state)]
    for j in counting:
        for _ in range(2 ** j):
            gates += [controlled(name, [j] + controls, target, angle) for name, controls, target, angle in operator]
    for j in reversed(counting):  # the inverse QFT
        for k in reversed(range(j + 1, len(counting))):
            gates.append(("cp", [k, j], [-math.pi / 2 ** (k - j)]))
        gates.append(("h", [j], []))
    return gates


def qaoa(n, layers=3):
    gates = [("h", [q], []) for q in range(n)]
    for layer in range(layers):
        gamma, beta = 0.4 + 0.1 * layer, 0.9 - 0.2 * layer
        gates += [("rzz", list(e), [2 * gamma]) for e in degree_three_edges(n)]
        gates += [("rx", [q], [2 * beta]) for q in range(n)]
    return gates


BUILDERS = {"GHZ": ghz, "W": w_state, "graph": graph_state, "far": far_graph_state, "qpe": phase_estimation,
            "qaoa": qaoa}


def ours_runner(n, gates, shots):
    import vexil3
    names = {"h": "H", "x": "X", "rx": "RX", "ry": "RY", "rz": "RZ", "cx": "CNOT", "cz": "CZ", "cp": "CP",
             "rzz": "RZZ"}
    prog = vexil3.QProg()
    for name, qubits, params in gates:
        if name in ("cry", "crz"):
            prog.append(vexil3.create_gate(names[name[1:]], qubits[-1:], params).control(qubits[:-1]))
        else:
            prog.append(vexil3.create_gate(names[name], qubits, params))
    for q in range(n):
        prog.measure(q, q)
    machine = vexil3.MPSQVM()
    return lambda: machine.run(prog, shots)


def controlled_unitary(name, controls, angle):
    """The rotation with its controls as one unitary; qiskit reads its first qubit as the lowest bit."""
    import numpy as np
    from qiskit.circuit.library import RYGate, RZGate, UnitaryGate
    gate = {"ry": RYGate, "rz": RZGate}[name](angle)
    dim = 2 ** (controls + 1)
    matrix = np.eye(dim, dtype=complex)
    matrix[dim - 2:, dim - 2:] = gate.to_matrix()
    return UnitaryGate(matrix)


def aer_runner(n, gates, shots):
    from qiskit import QuantumCircuit
    from qiskit_aer import AerSimulator
    circuit = QuantumCircuit(n, n)
    for name, qubits, params in gates:
        if name in ("cry", "crz"):
            circuit.append(controlled_unitary(name[1:], len(qubits) - 1, params[0]), list(reversed(qubits)))
        else:
            getattr(circuit, name)(*params, *qubits)
    circuit.measure(range(n), range(n))
    options = {"max_parallel_threads": 1} if os.environ.get("OMP_NUM_THREADS") == "1" else {}
    simulator = AerSimulator(method="matrix_product_state", **options)
    return lambda: simulator.run(circuit, shots=shots).result()


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


RUNNERS = {"ours": ours_runner, "aer": aer_runner}


def finishes_within_limit(name, kind, n, shots):
    """One run of the case in a fresh interpreter, stopped after LIMIT seconds."""
    try:
        subprocess.run([sys.executable, __file__, "--once", name, kind, str(n), str(shots)], check=True,
                       timeout=LIMIT)
        return True
    except subprocess.TimeoutExpired:
        return False


def main(kinds):
    threads = "one thread each" if os.environ.get("OMP_NUM_THREADS") == "1" else "all threads each"
    print(f"cores: {os.cpu_count()}, {threads}, median of {RUNS} alternating runs")
    print(f"{'case':>10} {'shots':>6} {'ours s':>10} {'aer s':>10} {'ratio':>7}")
    for kind, n, shots in CASES:
        if kinds and kind not in kinds:
            continue
        label = f"{kind} {n:>3} {shots:>6}"
        gates = BUILDERS[kind](n)
        over = [name for name in RUNNERS if not finishes_within_limit(name, kind, n, shots)]
        if over:
            print(f"{label:>17} {' and '.join(over)} over {LIMIT} s for one run", flush=True)
            continue
        runners = {name: make(n, gates, shots) for name, make in RUNNERS.items()}
        for run in runners.values():
            run()  # warm-up
        times = {name: [] for name in runners}
        for _ in range(RUNS):
            for name, run in runners.items():
                times[name].append(timed(run))
        ours, aer = statistics.median(times["ours"]), statistics.median(times["aer"])
        print(f"{label:>17} {ours:10.4f} {aer:10.4f} {ours / aer:7.2f}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "--once":
        _, _, name, kind, n, shots = sys.argv
        RUNNERS[name](int(n), BUILDERS[kind](int(n)), int(shots))()
    else:
        parser = argparse.ArgumentParser(description="The MPS machine beside qiskit-aer's MPS method.")
        parser.add_argument("--threads", choices=("one", "all"), default="all")
        parser.add_argument("--cases", default="", help="kinds to run, comma-separated (default: all)")
        arguments = parser.parse_args()
        if arguments.threads == "one" and os.environ.get("OMP_NUM_THREADS") != "1":
            os.environ["OMP_NUM_THREADS"] = "1"  # before either simulator starts its threads
            os.execv(sys.executable, [sys.executable, *sys.argv])
        main(set(filter(None, arguments.cases.split(","))))
