"""A Bell program run for 10,000 shots, noiseless and with noise.

Counts of the noiseless and the noisy run are printed side by side, each with
a bar of '#', next to the exact probabilities of the ideal state.
"""

import vexil3

SHOTS = 10_000
SHOTS_PER_MARK = 250

bell = (vexil3.QProg()
        .append(vexil3.create_gate("H", [0]))
        .append(vexil3.create_gate("CNOT", [0, 1]))
        .measure(0, 0)
        .measure(1, 1))

# A depolarizing error after every CNOT, and every qubit read out wrongly
# with probability 5% (from 0) and 10% (from 1).
noise = vexil3.NoiseModel()
noise.add_all_qubit_quantum_error(vexil3.depolarizing_error(0.2), vexil3.GateType.CNOT)
noise.add_all_qubit_read_out_error([[0.95, 0.05], [0.10, 0.90]])

vexil3.set_simulation_seed(2026)  # the same counts on every run of this script
machine = vexil3.CPUQVM()
machine.run(bell, SHOTS)
ideal = machine.result().counts
machine.run(bell, SHOTS, noise)
noisy = machine.result().counts

# Without shots, a run reports the probabilities of its final state.
machine.run(bell, 0)
exact = machine.result().get_prob_dict()


BAR = SHOTS // SHOTS_PER_MARK


def column(count):
    return f"{count:6d} {'#' * round(count / SHOTS_PER_MARK):<{BAR}}"


print(f"Bell program, {SHOTS} shots (one # per {SHOTS_PER_MARK}); keys list bit 1, then bit 0")
print(f"{'':4}{'noiseless':<{BAR + 7}}  {'noisy':<{BAR + 7}}  exact")
for outcome in sorted(exact):
    print(f"{outcome:4}{column(ideal.get(outcome, 0))}  {column(noisy.get(outcome, 0))}  {exact[outcome]:.3f}")
