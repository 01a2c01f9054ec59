/*
 * Exercises ChipBackend as a plain aggregate and QProg::to_instruction. to_instruction turns a
 * program of RPHI, CZ, ECHO, IDLE, BARRIER and measurements into a JSON-style list of gate objects
 * with start times, closed by one Measure object that holds the measured qubits and the total
 * time; the total is also stored in total_time. Fixed programs pin the exact text under both
 * schedules; the third argument, when true, keeps RPHI out of CZ slots and separates CZs of
 * different coupler groups. The offset is added to every written qubit. Refused programs must
 * throw an exact message and leave total_time alone, and 200 random programs check the schedule's
 * invariants on the parsed output.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include <rapidjson/document.h>

#include "Core/QuantumCircuit/QProg.h"
#include "TestSupport.h"
#include "Transpiler/ChipBackend.h"

using namespace Vexil3;

namespace {

constexpr double kPi = std::numbers::pi;
const std::string kForeignGate = "to_instruction: The prog contains QGate other than RPHI and CZ";
const std::string kForeignOperation =
    "prog_to_instruction: The input prog contains operations other than QGate and QMeasure";

QMeasure measure(size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); }
QGate rphi(size_t qubit, double theta, double phi) { return QGate(RPHI, {qubit}, {theta, phi}); }
QGate cz(size_t a, size_t b) { return QGate(CZ, {a, b}, {}); }
QGate echo(size_t qubit) { return QGate(ECHO, {qubit}, {}); }
QGate idle(size_t qubit, double duration) { return QGate(IDLE, {qubit}, {duration}); }
QGate barrier(std::vector<size_t> qubits) { return QGate(BARRIER, std::move(qubits), {}); }

// A backend with only the three gate times set; its topology, basic gates, compensation angles and
// coupler groups stay empty.
ChipBackend backend(int single, int cz_time, int echo_time = 10) {
    ChipBackend chip;
    chip.single_gate_time = single;
    chip.double_gate_time = cz_time;
    chip.echo_gate_time = echo_time;
    return chip;
}

// A fold expression appends each argument in order; a QProg passed as an argument is nested.
template <typename... Operations>
QProg program(const Operations&... operations) {
    QProg p;
    (p.append(operations), ...);
    return p;
}

}  // namespace

TEST(ChipBackend, PlainAggregateWithZeroTimes) {
    const ChipBackend fresh;
    EXPECT_TRUE(fresh.chip_topology.empty() && fresh.basic_gates.empty());
    EXPECT_TRUE(fresh.compensate_angles.empty() && fresh.double_gate_groups.empty());
    EXPECT_EQ(fresh.echo_gate_time, 0);
    EXPECT_EQ(fresh.single_gate_time, 0);
    EXPECT_EQ(fresh.double_gate_time, 0);
    // Brace initialization fills the fields in declaration order: topology, basic gates,
    // compensation angles, coupler groups, then echo, single and double gate times.
    const ChipBackend chip{{{0, 1}, {1, 2}}, {"RPHI", "CZ"}, {{{0, 1}, {0.1, 0.2}}}, {{{0, 1}, 3}}, 5, 30, 40};
    const ChipBackend copy = chip;
    EXPECT_EQ(copy.chip_topology, (std::vector<std::vector<int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(copy.basic_gates[1], "CZ");
    EXPECT_EQ(copy.compensate_angles.at({0, 1}).second, 0.2);
    EXPECT_EQ(copy.double_gate_groups.at({0, 1}), 3);
    EXPECT_EQ(copy.echo_gate_time, 5);
    EXPECT_EQ(copy.single_gate_time, 30);
    EXPECT_EQ(copy.double_gate_time, 40);
}

TEST(ToInstruction, WorkedExampleUnderBothSchedules) {
    for (bool separate : {false, true}) {
        // RPhi on qubit 0 runs from 0 to 30, the CZ waits for qubit 0 and runs from 30 to 70, and
        // the measurements close at 70. Offset 1 shifts every written qubit, and the angles come
        // out as phi then theta, in degrees.
        QProg p = program(rphi(0, kPi / 2, 0), cz(0, 1), measure(0, 0), measure(1, 1));
        EXPECT_EQ(p.to_instruction(backend(30, 40), 1, separate),
                  R"([{"RPhi":[1,0.0,90.0,0]},{"CZ":[1,2,30]},{"Measure":[[2,1],70]}])");
        EXPECT_EQ(p.total_time, 70);
    }
}

TEST(ToInstruction, SeparateKindsKeepsRotationsOutOfCzSlots) {
    // Without separation, the CZ and the RPhi on qubit 2 share slot 0 and the total is the longer
    // time, 40. With separation the RPhi moves to 40 and the total becomes 40 + 30 = 70.
    QProg p = program(cz(0, 1), rphi(2, kPi, 0));
    EXPECT_EQ(p.to_instruction(backend(30, 40), 0, false),
              R"([{"CZ":[0,1,0]},{"RPhi":[2,0.0,180.0,0]},{"Measure":[[],40]}])");
    EXPECT_EQ(p.total_time, 40);
    EXPECT_EQ(p.to_instruction(backend(30, 40), 0, true),
              R"([{"CZ":[0,1,0]},{"RPhi":[2,0.0,180.0,40]},{"Measure":[[],70]}])");
    EXPECT_EQ(p.total_time, 70);
}

TEST(ToInstruction, CouplerGroups) {
    QProg p = program(cz(0, 1), cz(2, 3));
    ChipBackend chip = backend(30, 40);
    // Pairs 0-1 and 2-3 are in groups 0 and 1. Separated, the second CZ waits until 40 and the
    // total is 80; unseparated, both CZs start at 0.
    chip.double_gate_groups = {{{0, 1}, 0}, {{2, 3}, 1}};
    EXPECT_EQ(p.to_instruction(chip, 0, true), R"([{"CZ":[0,1,0]},{"CZ":[2,3,40]},{"Measure":[[],80]}])");
    EXPECT_EQ(p.to_instruction(chip, 0, false), R"([{"CZ":[0,1,0]},{"CZ":[2,3,0]},{"Measure":[[],40]}])");
    // With both pairs in one group, the two CZs share slot 0 even under separation.
    chip.double_gate_groups[{2, 3}] = 0;
    EXPECT_EQ(p.to_instruction(chip, 0, true), R"([{"CZ":[0,1,0]},{"CZ":[2,3,0]},{"Measure":[[],40]}])");

    // The coupler is looked up lower qubit first but written in the gate's order.
    chip.double_gate_groups[{2, 3}] = 1;
    QProg reversed = program(cz(0, 1), cz(3, 2));
    // cz(3, 2) finds the group of the pair {2, 3} and, with offset 1, is written as 4, 3.
    EXPECT_EQ(reversed.to_instruction(chip, 1, true), R"([{"CZ":[1,2,0]},{"CZ":[4,3,40]},{"Measure":[[],80]}])");
}

TEST(ToInstruction, BarrierLevelsItsQubits) {
    // Clocks 2 and 5, then a barrier: the next ECHO on qubit 0 goes to slot 5.
    QProg p = program(echo(0), echo(0), echo(1), echo(1), echo(1), echo(1), echo(1), barrier({0, 1}), echo(0));
    // Qubit 0 reaches 20 after two ECHOs of 10, and qubit 1 reaches 50 after five. The barrier
    // lifts qubit 0 to 50, so its last ECHO ends the program at 60.
    const std::string text = p.to_instruction(backend(30, 40, 10), 0, false);
    EXPECT_NE(text.find(R"({"ECHO":[0,50]})"), std::string::npos) << text;
    EXPECT_EQ(p.total_time, 60);
    // A barrier on no qubits changes nothing: the two ECHOs run at 0 and 10, and the total is 20.
    QProg empty_barrier = program(echo(0), barrier({}), echo(0));
    EXPECT_EQ(empty_barrier.to_instruction(backend(30, 40, 10), 0, false),
              R"([{"ECHO":[0,0]},{"ECHO":[0,10]},{"Measure":[[],20]}])");
}

TEST(ToInstruction, EchoAndIdleJoinTheSlotAtTheirClock) {
    for (bool separate : {false, true}) {
        // In both schedules the ECHO on qubit 1 joins the RPhi's slot 0, and the slot lasts 55,
        // the longer of 30 and 55.
        QProg p = program(rphi(0, 0, 0), echo(1));
        EXPECT_EQ(p.to_instruction(backend(30, 40, 55), 0, separate),
                  R"([{"RPhi":[0,0.0,0.0,0]},{"ECHO":[1,0]},{"Measure":[[],55]}])");
    }
    QProg idle_program = program(idle(0, 25.9), echo(0));
    // IDLE 25.9 starts at 0 and holds qubit 0 for 25, its duration cut to an int, so the ECHO
    // starts at 25 and the total is 35.
    EXPECT_EQ(idle_program.to_instruction(backend(30, 40, 10), 0, false),
              R"([{"IDLE":[0,0]},{"ECHO":[0,25]},{"Measure":[[],35]}])");
}

TEST(ToInstruction, Angles) {
    // Angles are written in degrees reduced to 0..360: -pi/2 gives 270.0 and 2pi gives 0.0, while
    // -0.0 keeps its sign.
    const std::vector<std::pair<double, std::string>> cases = {
        {kPi / 2, "90.0"}, {-kPi / 2, "270.0"}, {2 * kPi, "0.0"}, {-0.0, "-0.0"}};
    for (const auto& [radians, degrees] : cases) {
        QProg p = program(rphi(0, radians, radians));
        EXPECT_EQ(p.to_instruction(backend(30, 40), 0, false),
                  "[{\"RPhi\":[0," + degrees + "," + degrees + ",0]},{\"Measure\":[[],30]}]");
    }
}

TEST(ToInstruction, DaggeredRphiIsWrittenAsItsAdjoint) {
    const QGate daggered = rphi(0, kPi / 2, kPi / 4).dagger();
    // The adjoint of RPHI(theta, phi) is RPHI(-theta, phi).
    EXPECT_TRUE(daggered.matrix(true).isApprox(rphi(0, -kPi / 2, kPi / 4).matrix(true), 1e-14));
    QProg p = program(daggered);
    // Daggered RPHI(pi/2, pi/4) is written as RPHI(-pi/2, pi/4): phi 45.0, then theta -90 reduced
    // to 270.0.
    EXPECT_EQ(p.to_instruction(backend(30, 40), 0, false), R"([{"RPhi":[0,45.0,270.0,0]},{"Measure":[[],30]}])");
    // Gates without a unitary to invert, and CZ, are written as they are.
    QProg others = program(cz(0, 1).dagger(), echo(0).dagger(), idle(1, 5).dagger());
    // The CZ holds qubits 0 and 1 until 40, so the ECHO and the IDLE both start there; their slot
    // lasts max(10, 5), which makes the total 50.
    EXPECT_EQ(others.to_instruction(backend(30, 40, 10), 0, false),
              R"([{"CZ":[0,1,0]},{"ECHO":[0,40]},{"IDLE":[1,40]},{"Measure":[[],50]}])");
}

TEST(ToInstruction, MeasurementsOnlyEmptyProgramAndOffsets) {
    QProg measures = program(measure(0, 1), measure(1, 1), measure(2, 0), measure(3, 2));
    // Highest classical bit first; two measurements into bit 1 keep program order.
    EXPECT_EQ(measures.to_instruction(backend(30, 40), -1, false), R"([{"Measure":[[2,-1,0,1],0]}])");
    EXPECT_EQ(measures.total_time, 0);
    QProg empty;
    EXPECT_EQ(empty.to_instruction(backend(30, 40), 1, true), R"([{"Measure":[[],0]}])");
    // A nested program's gates are scheduled as if they were inline: the RPhi on qubit 0 is
    // written as -1 and the total is 30.
    QProg nested = program(program(rphi(0, kPi, kPi)), measure(0, 0));
    EXPECT_EQ(nested.to_instruction(backend(30, 40), -1, false),
              R"([{"RPhi":[-1,180.0,180.0,0]},{"Measure":[[-1],30]}])");
}

TEST(ToInstruction, RefusalsLeaveTotalTimeUnchanged) {
    // An RPHI that carries a control gets the same message as a gate of another kind.
    QGate controlled = rphi(0, 1, 0);
    controlled.add_control_in_place(std::vector<size_t>{1});
    const Karus karus({0}, {{1, 0, 0, 1}});
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        QProg prog;
        int offset;
        ChipBackend chip;
        std::string message;
    };
    // When a Karus and an H both appear, whichever comes first decides the message. 1e308 radians
    // gets the non-finite message, IDLE durations and qubit plus offset must fit a 32-bit int, and
    // two RPhis of INT_MAX give a total of 4294967294.
    const std::vector<Case> cases = {
        {program(QGate(H, {0}, {})), 0, backend(30, 40), kForeignGate},
        {program(karus), 0, backend(30, 40), kForeignOperation},
        {program(karus, QGate(H, {0}, {})), 0, backend(30, 40), kForeignOperation},
        {program(QGate(H, {0}, {}), karus), 0, backend(30, 40), kForeignGate},
        {program(controlled), 0, backend(30, 40), kForeignGate},
        {program(rphi(0, nan, 0)), 0, backend(30, 40), "to_instruction: The RPHI angle nan is not finite"},
        {program(rphi(0, 0, -inf)), 0, backend(30, 40), "to_instruction: The RPHI angle -inf is not finite"},
        {program(rphi(0, 1e308, 0)), 0, backend(30, 40), "to_instruction: The RPHI angle 1e+308 is not finite"},
        {program(idle(0, 3e9)), 0, backend(30, 40),
         "to_instruction: The IDLE duration 3000000000 is outside a 32-bit int"},
        {program(idle(0, nan)), 0, backend(30, 40), "to_instruction: The IDLE duration nan is outside a 32-bit int"},
        {program(echo(1)), INT_MAX, backend(30, 40),
         "to_instruction: The qubit 1 plus the offset 2147483647 is outside a 32-bit int"},
        {program(measure(size_t{1} << 40, 0)), 0, backend(30, 40),
         "to_instruction: The qubit 1099511627776 plus the offset 0 is outside a 32-bit int"},
        {program(rphi(0, 0, 0), rphi(0, 0, 0)), 0, backend(INT_MAX, 40),
         "to_instruction: The total time 4294967294 is outside a 32-bit int"},
        {program(QGate(RPHI, {0}, {0.5})), 0, backend(30, 40), "to_instruction: RPHI needs 1 qubit(s) and 2 parameter(s)"},
        {program(QGate(CZ, {0}, {})), 0, backend(30, 40), "to_instruction: CZ needs 2 qubit(s) and 0 parameter(s)"},
        {program(QGate(IDLE, {0}, {})), 0, backend(30, 40), "to_instruction: IDLE needs 1 qubit(s) and 1 parameter(s)"},
    };
    for (const Case& c : cases) {
        QProg prog = c.prog;
        // total_time is preset to 123 so the check below shows that a refused program leaves it
        // untouched; expect_throw_with must also hand back an empty string.
        prog.total_time = 123;
        const std::string written = expect_throw_with<std::runtime_error>(
            [&] { prog.to_instruction(c.chip, c.offset, false); }, c.message);
        EXPECT_TRUE(written.empty()) << written;
        EXPECT_EQ(prog.total_time, 123) << c.message;
    }
    // Large but valid qubit numbers and times are written.
    QProg edge = program(echo(size_t{1} << 31), measure(0, 0));
    EXPECT_EQ(edge.to_instruction(backend(30, 40, INT_MAX), -1, false),
              R"([{"ECHO":[2147483647,0]},{"Measure":[[-1],2147483647]}])");
    EXPECT_EQ(edge.total_time, INT_MAX);
}

// Random programs of chip-native gates: the text parses and the schedule's
// invariants hold under both schedules.
TEST(ToInstruction, RandomProgramsKeepTheScheduleInvariants) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    for (int trial = 0; trial < 200; ++trial) {
        // Two to six qubits, so the loop that picks b != a always ends. Even trials use the
        // combined schedule, odd ones the separated.
        const size_t n = 2 + trial % 5;
        const bool separate = trial % 2;
        const int offset = static_cast<int>(rng() % 3) - 1;
        // Each gate time lies in 1..50, and roughly two in three qubit pairs get a coupler group
        // from 0..2.
        ChipBackend chip = backend(1 + rng() % 50, 1 + rng() % 50, 1 + rng() % 50);
        for (size_t a = 0; a < n; ++a)
            for (size_t b = a + 1; b < n; ++b)
                if (rng() % 3) chip.double_gate_groups[{a, b}] = static_cast<int>(rng() % 3);

        // Per qubit, in program order: the written key and its duration.
        struct Expected {
            std::string key;
            int duration;
        };
        // The model is built alongside the program. Per qubit it holds the keys and durations the
        // output must show, in program order; per barrier it holds the number of written gates
        // before it and the qubits it covers.
        std::map<size_t, std::vector<Expected>> per_qubit;
        std::vector<std::pair<size_t, std::set<size_t>>> barriers;  // gates seen before, qubits
        std::vector<int> measured;
        QProg prog;
        const int operations = 1 + static_cast<int>(rng() % 40);
        size_t gates_seen = 0;
        for (int k = 0; k < operations; ++k) {
            const size_t a = rng() % n;
            size_t b = rng() % n;
            while (b == a) b = rng() % n;
            switch (rng() % 6) {
                case 0:
                    prog.append(rphi(a, angle(rng), angle(rng)));
                    per_qubit[a].push_back({"RPhi", chip.single_gate_time});
                    break;
                case 1:
                    prog.append(cz(a, b));
                    per_qubit[a].push_back({"CZ", chip.double_gate_time});
                    per_qubit[b].push_back({"CZ", chip.double_gate_time});
                    break;
                case 2:
                    prog.append(echo(a));
                    per_qubit[a].push_back({"ECHO", chip.echo_gate_time});
                    break;
                case 3: {
                    // IDLE lengths run from 1.0 to 40.9 in tenths, and the model expects the
                    // truncated int as the duration.
                    const double length = 1 + (rng() % 400) / 10.0;
                    prog.append(idle(a, length));
                    per_qubit[a].push_back({"IDLE", static_cast<int>(length)});
                    break;
                }
                case 4: {
                    std::set<size_t> qubits;
                    for (size_t q = 0; q < n; ++q)
                        if (rng() % 2) qubits.insert(q);
                    prog.append(barrier({qubits.begin(), qubits.end()}));
                    barriers.emplace_back(gates_seen, qubits);
                    break;
                }
                default:
                    prog.append(measure(a, rng() % 3));
                    break;
            }
            // gates_seen counts only gates that get written, skipping measurements and barriers,
            // so it indexes in_program_order below.
            if (!std::holds_alternative<QMeasure>(prog.operation_list.back()) &&
                std::get<QGate>(prog.operation_list.back()).gate_type() != BARRIER)
                ++gates_seen;
        }
        std::vector<std::pair<size_t, size_t>> measures;  // cbit, qubit
        for (const QProgOp& op : prog.operation_list)
            if (const auto* m = std::get_if<QMeasure>(&op)) measures.emplace_back(m->get_cbit().index, m->get_qubit());
        // Measured qubits are put in the order the Measure object must list them: highest bit
        // first, with stable_sort keeping program order among equal bits.
        std::stable_sort(measures.begin(), measures.end(), [](auto x, auto y) { return x.first > y.first; });

        const std::string text = prog.to_instruction(chip, offset, separate);
        rapidjson::Document doc;
        doc.Parse(text.c_str(), text.size());
        ASSERT_FALSE(doc.HasParseError()) << text;
        ASSERT_TRUE(doc.IsArray() && !doc.Empty());

        // The measurement object closes the list.
        const auto& last = doc[doc.Size() - 1];
        ASSERT_TRUE(last.HasMember("Measure"));
        const auto& measure_array = last["Measure"];
        ASSERT_EQ(measure_array[0].Size(), measures.size());
        for (size_t i = 0; i < measures.size(); ++i)
            EXPECT_EQ(measure_array[0][i].GetInt(), static_cast<int>(measures[i].second) + offset);
        const int total = measure_array[1].GetInt();
        EXPECT_EQ(prog.total_time, total);

        // Gate objects grouped into slots by their start time.
        struct Entry {
            std::string key;
            std::vector<size_t> qubits;
            size_t index;  // position in the written list
        };
        std::map<int, std::vector<Entry>> slots;
        std::map<size_t, std::vector<std::pair<int, std::string>>> written_per_qubit;
        int previous_start = 0;
        // Each object except the last is a gate whose final value is its start. Starts must never
        // decrease, qubits are recovered by subtracting the offset, and both RPhi angles must lie
        // in 0..360.
        for (rapidjson::SizeType i = 0; i + 1 < doc.Size(); ++i) {
            const auto& member = *doc[i].MemberBegin();
            const std::string key = member.name.GetString();
            const auto& values = member.value;
            const size_t qubit_count = key == "CZ" ? 2 : 1;
            const int start = values[values.Size() - 1].GetInt();
            EXPECT_GE(start, previous_start) << "objects come in slot order";
            previous_start = start;
            Entry entry{key, {}, i};
            for (size_t q = 0; q < qubit_count; ++q) {
                entry.qubits.push_back(static_cast<size_t>(values[q].GetInt() - offset));
                written_per_qubit[entry.qubits.back()].emplace_back(start, key);
            }
            if (key == "RPhi") {
                for (int j : {1, 2}) EXPECT_TRUE(values[j].GetDouble() >= 0 && values[j].GetDouble() <= 360.0);
            }
            slots[start].push_back(entry);
        }

        // Each qubit's gates in program order, at strictly increasing times.
        for (const auto& [qubit, expected] : per_qubit) {
            const auto& written = written_per_qubit[qubit];
            ASSERT_EQ(written.size(), expected.size()) << "qubit " << qubit << "\n" << text;
            for (size_t i = 0; i < written.size(); ++i) {
                EXPECT_EQ(written[i].second, expected[i].key);
                if (i) EXPECT_LT(written[i - 1].first, written[i].first) << "qubit twice at one time\n" << text;
            }
        }

        // Slot durations: the gap to the next slot (or the total) is the longest gate.
        std::map<size_t, size_t> seen_per_qubit;
        // Walking the slots in start order, each entry takes the next expected gate of each of its
        // qubits. The gap to the next slot, or to the total for the last slot, must equal the
        // longest of those durations: an RPhi of 30 and a CZ of 40 in one slot leave a gap of 40.
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            const int end = std::next(it) == slots.end() ? total : std::next(it)->first;
            int longest = 0;
            for (const Entry& entry : it->second) {
                for (size_t q : entry.qubits) {
                    const Expected& gate = per_qubit[q][seen_per_qubit[q]++];
                    longest = std::max(longest, gate.duration);
                }
            }
            EXPECT_EQ(end - it->first, longest) << text;
            // Under the separated schedule only, no slot may mix RPhi and CZ, and its CZs may span
            // at most one coupler group; pairs without a group are not counted.
            if (!separate) continue;
            std::set<std::string> kinds;
            std::set<int> groups;
            for (const Entry& entry : it->second) {
                kinds.insert(entry.key);
                if (entry.key != "CZ") continue;
                const auto [lo, hi] = std::minmax(entry.qubits[0], entry.qubits[1]);
                if (const auto g = chip.double_gate_groups.find({lo, hi}); g != chip.double_gate_groups.end())
                    groups.insert(g->second);
            }
            EXPECT_FALSE(kinds.count("RPhi") && kinds.count("CZ")) << text;
            EXPECT_LE(groups.size(), 1u) << text;
        }
        if (slots.empty()) EXPECT_EQ(total, 0);
        else EXPECT_EQ(slots.begin()->first, 0);

        // A barrier: gates after it on its qubits start after those before it end.
        std::vector<std::pair<int, std::vector<size_t>>> in_program_order;  // start, qubits
        {
            // Rebuilds each written gate's start in program order from its first qubit's next
            // written entry, so in_program_order[i] matches the i-th gate counted by gates_seen.
            std::map<size_t, size_t> next;
            for (const QProgOp& op : prog.operation_list) {
                const auto* gate = std::get_if<QGate>(&op);
                if (!gate || gate->gate_type() == BARRIER) continue;
                const std::vector<size_t> qubits = gate->qubits();
                const int start = written_per_qubit[qubits[0]][next[qubits[0]]].first;
                for (size_t q : qubits) ++next[q];
                in_program_order.emplace_back(start, qubits);
            }
        }
        // For each barrier, every earlier gate that touches its qubits must start strictly before
        // every later gate that touches them.
        for (const auto& [before_count, qubits] : barriers) {
            auto touches = [&](const std::vector<size_t>& gate_qubits) {
                return std::any_of(gate_qubits.begin(), gate_qubits.end(), [&](size_t q) { return qubits.count(q); });
            };
            for (size_t i = 0; i < before_count; ++i)
                for (size_t j = before_count; j < in_program_order.size(); ++j)
                    if (touches(in_program_order[i].second) && touches(in_program_order[j].second))
                        EXPECT_LT(in_program_order[i].first, in_program_order[j].first) << text;
        }
    }
}
