"""State copies between the machine and Python, and what they leave to other Python threads.

Two figures per call:
- for `current_state`, `init_state` and `evolve` on a state of QUBITS qubits, the rate of a second
  Python thread's counting loop while one thread repeats the call, over its rate alone (1.0: the call
  takes nothing from other Python threads; the interpreter lock held during a copy lowers it, and so
  do the engine's threads when they leave the loop no free core: the second figure takes out the
  time the loop waited for a core);
- the seconds of `result()` on a state of RESULT_QUBITS qubits (the record's final state copied), and
  of freeing the copy.

Each figure is the median over ROUNDS rounds; a rate round measures the loop alone and during the calls
back to back, so the machine's drift falls on both.

    PYTHONPATH=build/python .venv/bin/python bench/state_copies.py [--qubits 24] [--result-qubits 26]
        [--rounds 5] [--window 1.0] [--only rates|result]
"""

import argparse
import statistics
import threading
import time

import numpy as np

import vexil3


def gate(name, qubits):
    return vexil3.create_gate(name, qubits, [])


def layer_circuit(n, layers):
    """H on every qubit, then CNOT ladders: a few hundred gates, below the large-program path's threshold."""
    circuit = vexil3.QCircuit()
    for q in range(n):
        circuit.append(gate("H", [q]))
    for layer in range(layers):
        for q in range(layer % 2, n - 1, 2):
            circuit.append(gate("CNOT", [q, q + 1]))
    return circuit


def waited_on_cpu(thread_id):
    """Seconds the thread has spent ready to run while other threads held its cores (Linux; else 0)."""
    try:
        with open(f"/proc/self/task/{thread_id}/schedstat") as stats:
            return int(stats.read().split()[1]) * 1e-9
    except OSError:
        return 0.0


class Counter:
    """A pure-Python counting loop on its own thread.

    A window gives two rates: per second of the window, and per second the thread was not kept
    waiting for a core (the window less its wait on the scheduler's run queue). On a machine whose
    cores are all busy, the first mixes the interpreter lock with the competition for cores; the
    second leaves only the time the thread slept, waiting for the interpreter lock.
    """

    def __init__(self):
        self.count = 0
        self.stop = False
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()
        while self.count == 0:
            time.sleep(0.001)
        self.thread_id = self.thread.native_id

    def loop(self):
        while not self.stop:
            self.count += 1

    def window(self, work, window):
        """(per second, per second not waiting for a core) while work() is repeated for `window` seconds."""
        count, start, waited = self.count, time.perf_counter(), waited_on_cpu(self.thread_id)
        while time.perf_counter() - start < window:
            work()
        counted, seconds = self.count - count, time.perf_counter() - start
        return counted / seconds, counted / (seconds - (waited_on_cpu(self.thread_id) - waited))

    def close(self):
        self.stop = True
        self.thread.join()


def calls(n):
    machine = vexil3.CPUQVM()
    machine.run(vexil3.QProg(layer_circuit(n, 1)), 0)
    rng = np.random.default_rng(5)
    start = rng.standard_normal(1 << n) + 1j * rng.standard_normal(1 << n)
    start /= np.linalg.norm(start)
    circuit = layer_circuit(n, 2)
    held = {}

    def keep(name, value):
        held[name] = value  # the former array is freed here, as a caller's rebinding frees it

    return {
        "current_state": lambda: keep("current_state", machine.current_state()),
        "init_state": lambda: machine.init_state(start),
        "evolve": lambda: keep("evolve", machine.evolve(circuit)),
    }


def rates(n, rounds, window):
    work = calls(n)
    for run in work.values():
        run()  # warm-up: storage and first-touch costs
    counter = Counter()
    try:
        print(f"second thread's counting rate during the call / alone, {n} qubits, median of {rounds} rounds")
        print("(per second; per second not spent waiting for a core):")
        for name, run in work.items():
            plain, own_core = [], []
            for _ in range(rounds):
                alone = counter.window(lambda: time.sleep(0.01), window)
                during = counter.window(run, window)
                plain.append(during[0] / alone[0])
                own_core.append(during[1] / alone[1])
            started = time.perf_counter()
            run()
            once = time.perf_counter() - started
            print(f"  {name:14s} {statistics.median(plain):5.2f} (min {min(plain):.2f}, max {max(plain):.2f});"
                  f" {statistics.median(own_core):5.2f} (min {min(own_core):.2f}, max {max(own_core):.2f});"
                  f" one call {once * 1e3:.0f} ms beside the loop")
    finally:
        counter.close()


def result_times(n, rounds):
    machine = vexil3.CPUQVM()
    machine.run(vexil3.QProg().append(gate("H", [0])).append(gate("H", [n - 1])), 0)
    machine.result()  # warm-up
    copy_s, free_s = [], []
    for _ in range(rounds):
        start = time.perf_counter()
        record = machine.result()
        middle = time.perf_counter()
        del record
        end = time.perf_counter()
        copy_s.append(middle - start)
        free_s.append(end - middle)
    print(f"result() on {n} qubits, median of {rounds}: {statistics.median(copy_s) * 1e3:.0f} ms "
          f"(min {min(copy_s) * 1e3:.0f}, max {max(copy_s) * 1e3:.0f}); freeing it "
          f"{statistics.median(free_s) * 1e3:.0f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qubits", type=int, default=24)
    parser.add_argument("--result-qubits", type=int, default=26)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--window", type=float, default=1.0)
    parser.add_argument("--only", choices=("rates", "result"))
    args = parser.parse_args()
    if args.only != "result":
        rates(args.qubits, args.rounds, args.window)
    if args.only != "rates":
        result_times(args.result_qubits, args.rounds)


if __name__ == "__main__":
    main()
