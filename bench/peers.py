"""Routing beside qiskit's SABRE: the same circuits on the same chips.

Runs the routing cases of vexil3_bench (JSON output) and routes each circuit
with qiskit's SabreSwap (trivial initial layout, no optimisation, seeds 0..19,
one trial per run), then prints both mean SWAP counts and times and their
ratios (ours / qiskit's).

    .venv-bench/bin/python bench/peers.py build/bench/vexil3_bench
"""

import json
import math
import statistics
import subprocess
import sys
import time

from qiskit import QuantumCircuit
from qiskit.converters import circuit_to_dag
from qiskit.transpiler import CouplingMap
from qiskit.transpiler.passes import SabreSwap

RUNS = 20
HEURISTICS = ("basic", "lookahead", "decay")
MASK = (1 << 64) - 1


class SplitMix:
    """The generator RoutingBench.cpp seeds its random circuits with."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)


def line(n):
    return [(i, i + 1) for i in range(n - 1)]


def grid(side):
    edges = []
    for r in range(side):
        for c in range(side):
            if c + 1 < side:
                edges.append((r * side + c, r * side + c + 1))
            if r + 1 < side:
                edges.append((r * side + c, (r + 1) * side + c))
    return edges


def heavy_hex():
    edges = [(7 * r + c, 7 * r + c + 1) for r in range(3) for c in range(6)]
    for bridge, up, down in ((21, 0, 7), (22, 4, 11), (23, 9, 16), (24, 13, 20)):
        edges += [(up, bridge), (bridge, down)]
    return edges


def qft(n):
    gates = []
    for i in range(n):
        gates.append(("h", i))
        for j in range(i + 1, n):
            gates.append(("cp", j, i, math.pi / (1 << (j - i))))
    return gates


def random_circuit(n, pairs, seed):
    rng, gates, ones, twos = SplitMix(seed), [], 0, 0
    while ones + twos < 2 * pairs:
        one = twos == pairs or (ones < pairs and rng.next() % 2 == 0)
        a = rng.next() % n
        if one:
            gates.append(("h", a))
            ones += 1
            continue
        b = rng.next() % (n - 1)
        if b >= a:
            b += 1
        gates.append(("cx", a, b))
        twos += 1
    return gates


def cases():
    for n in (5, 10, 15, 20):
        yield f"line{n}/qft{n}", line(n), qft(n)
        yield f"grid5x5/qft{n}", grid(5), qft(n)
    for pairs in (500, 5000):
        gates = random_circuit(20, pairs, pairs)
        yield f"grid5x5/random20x{pairs}", grid(5), gates
        yield f"heavyhex25/random20x{pairs}", heavy_hex(), gates
    yield "grid10x10/random100x2000", grid(10), random_circuit(100, 2000, 2000)


def physical_circuit(edges, gates):
    qubits = 1 + max(max(e) for e in edges)
    circuit = QuantumCircuit(qubits)
    for gate in gates:
        if gate[0] == "h":
            circuit.h(gate[1])
        elif gate[0] == "cx":
            circuit.cx(gate[1], gate[2])
        else:
            circuit.cp(gate[3], gate[1], gate[2])
    return circuit


def qiskit_route(edges, gates, heuristic):
    coupling = CouplingMap([list(e) for e in edges] + [[b, a] for a, b in edges])
    dag = circuit_to_dag(physical_circuit(edges, gates))
    swaps, seconds = [], []
    for seed in range(RUNS):
        router = SabreSwap(coupling, heuristic=heuristic, seed=seed, trials=1)
        start = time.perf_counter()
        routed = router.run(dag)
        seconds.append(time.perf_counter() - start)
        swaps.append(routed.count_ops().get("swap", 0))
    return statistics.mean(swaps), statistics.mean(seconds) * 1e3


def ours(bench):
    output = subprocess.run(
        [bench, "--benchmark_filter=^Routing/", "--benchmark_format=json", "--benchmark_min_time=0.05s"],
        check=True, capture_output=True, text=True).stdout
    figures = {}
    for entry in json.loads(output)["benchmarks"]:
        name = entry["name"].removeprefix("Routing/").removesuffix("/manual_time")
        figures[name] = (entry["swaps_mean"], entry["real_time"])
    return figures


def main():
    figures = ours(sys.argv[1] if len(sys.argv) > 1 else "build/bench/vexil3_bench")
    print(f"{'case':32} {'heuristic':10} {'swaps':>9} {'qiskit':>9} {'ratio':>6} {'ms':>8} {'qiskit ms':>9} {'ratio':>6}")
    worst = 0.0
    for name, edges, gates in cases():
        for heuristic in HEURISTICS:
            swaps, ms = figures[f"{name}/{heuristic}"]
            peer_swaps, peer_ms = qiskit_route(edges, gates, heuristic)
            ratio = swaps / peer_swaps if peer_swaps else float("nan")
            worst = max(worst, ratio)
            print(f"{name:32} {heuristic:10} {swaps:9.1f} {peer_swaps:9.1f} {ratio:6.2f} {ms:8.2f} {peer_ms:9.2f}"
                  f" {ms / peer_ms:6.2f}")
    print(f"largest SWAP ratio: {worst:.2f}")


if __name__ == "__main__":
    main()
