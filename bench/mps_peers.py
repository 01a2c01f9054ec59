"""The MPS machine beside qiskit-aer's matrix_product_state method.

Each circuit is built once as a list of gates and given to both simulators:
- GHZ: H on qubit 0, then CNOT along the chain.
- W state: the excitation starts on qubit 0 and is handed out to every other
  qubit in turn by a controlled RY from qubit 0 and a CNOT back, so that every
  two-qubit gate joins qubit 0 to a qubit further away.
- Graph state: H on every qubit and CZ on the edges of a random graph in
  which every vertex has degree 3 (seeded).
Every qubit is measured and the run takes 1000 shots: ours is
`vexil3.MPSQVM().run(prog, 1000)`, aer's `AerSimulator(method=
"matrix_product_state").run(circuit, shots=1000).result()`. Each figure is
the median of five runs that alternate between the two simulators, after a
warm-up run of each; the ratio is ours / aer. Each case first runs once in
a fresh interpreter per simulator: one that has not finished within LIMIT
seconds is stopped and the case reported as over the limit.

    PYTHONPATH=build/python .venv-bench/bin/python bench/mps_peers.py
"""

import math
import os
import random
import statistics
import subprocess
import sys
import time

SHOTS = 1000
RUNS = 5
LIMIT = 120
CASES = (("GHZ", 50), ("GHZ", 100), ("W", 50), ("W", 100),
         ("graph", 16), ("graph", 20), ("graph", 50))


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


BUILDERS = {"GHZ": ghz, "W": w_state, "graph": graph_state}


def ours_runner(n, gates):
    import vexil3
    names = {"h": "H", "x": "X", "ry": "RY", "cx": "CNOT", "cz": "CZ"}
    prog = vexil3.QProg()
    for name, qubits, params in gates:
        prog.append(vexil3.create_gate(names[name], qubits, params))
    for q in range(n):
        prog.measure(q, q)
    machine = vexil3.MPSQVM()
    return lambda: machine.run(prog, SHOTS)


def aer_runner(n, gates):
    from qiskit import QuantumCircuit
    from qiskit_aer import AerSimulator
    circuit = QuantumCircuit(n, n)
    for name, qubits, params in gates:
        getattr(circuit, name)(*params, *qubits)
    circuit.measure(range(n), range(n))
    simulator = AerSimulator(method="matrix_product_state")
    return lambda: simulator.run(circuit, shots=SHOTS).result()


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


RUNNERS = {"ours": ours_runner, "aer": aer_runner}


def finishes_within_limit(name, kind, n):
    """One run of the case in a fresh interpreter, stopped after LIMIT seconds."""
    try:
        subprocess.run([sys.executable, __file__, "--once", name, kind, str(n)], check=True, timeout=LIMIT)
        return True
    except subprocess.TimeoutExpired:
        return False


def main():
    print(f"cores: {os.cpu_count()}, shots: {SHOTS}, median of {RUNS} alternating runs")
    print(f"{'case':>10} {'ours s':>10} {'aer s':>10} {'ratio':>7}")
    for kind, n in CASES:
        gates = BUILDERS[kind](n)
        over = [name for name in RUNNERS if not finishes_within_limit(name, kind, n)]
        if over:
            print(f"{kind + ' ' + str(n):>10} {' and '.join(over)} over {LIMIT} s for one run", flush=True)
            continue
        runners = {name: make(n, gates) for name, make in RUNNERS.items()}
        for run in runners.values():
            run()  # warm-up
        times = {name: [] for name in runners}
        for _ in range(RUNS):
            for name, run in runners.items():
                times[name].append(timed(run))
        ours, aer = statistics.median(times["ours"]), statistics.median(times["aer"])
        print(f"{kind + ' ' + str(n):>10} {ours:10.4f} {aer:10.4f} {ours / aer:7.2f}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--once":
        _, _, name, kind, n = sys.argv
        RUNNERS[name](int(n), BUILDERS[kind](int(n)))()
    else:
        main()
