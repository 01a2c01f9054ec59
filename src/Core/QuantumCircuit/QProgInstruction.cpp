// A program of chip-native gates as the JSON instruction list of a chip
// backend.
//
// Gates go into numbered time slots as soon as their qubits are free: each
// qubit keeps a clock, the first slot in which it is free. A slot lasts as
// long as its longest gate, and every gate is stamped with the start time of
// its slot, the sum of the durations of the slots before it. With
// `separate_kinds`, RPHI and CZ gates never share a slot, and CZ gates share
// one only within one coupler group of the backend.
//
// Everything is checked while scheduling, before the first character is
// written, so the text is either complete and well-formed or not made at all.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/ChipBackend.h"

namespace Vexil3 {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using Coupler = std::pair<size_t, size_t>;

constexpr const char* kForeignOperation =
    "prog_to_instruction: The input prog contains operations other than QGate and QMeasure";
constexpr const char* kForeignGate = "to_instruction: The prog contains QGate other than RPHI and CZ";

// The gate kinds a chip runs: the entry's key (none: not written), the qubits
// and parameters the kind needs, and the backend member holding its duration
// (none: IDLE takes its first parameter, BARRIER has no duration).
struct NativeKind {
    GateType type;
    const char* key;
    size_t qubits;
    size_t parameters;
    int ChipBackend::*duration;
};

constexpr NativeKind kNativeKinds[] = {
    {RPHI, "RPhi", 1, 2, &ChipBackend::single_gate_time},
    {CZ, "CZ", 2, 0, &ChipBackend::double_gate_time},
    {ECHO, "ECHO", 1, 0, &ChipBackend::echo_gate_time},
    {IDLE, "IDLE", 1, 1, nullptr},
    {BARRIER, nullptr, 0, 0, nullptr},
};

const NativeKind* native_kind(GateType type) {
    for (const NativeKind& kind : kNativeKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

constexpr bool fits_int(std::int64_t value) { return value >= INT_MIN && value <= INT_MAX; }

// The number a qubit is written as: its index plus the offset.
int qubit_number(size_t qubit, int offset) {
    if (qubit <= size_t{UINT32_MAX}) {
        const std::int64_t number = static_cast<std::int64_t>(qubit) + offset;
        if (fits_int(number)) return static_cast<int>(number);
    }
    throw std::runtime_error(
        fmt::format("to_instruction: The qubit {} plus the offset {} is outside a 32-bit int", qubit, offset));
}

// An angle in radians as degrees in [0, 360]; -0.0 stays -0.0.
double degrees(double radians) {
    double d = std::fmod(radians * 180.0 / std::numbers::pi, 360.0);
    if (d < 0) d += 360.0;
    if (!std::isfinite(d)) throw std::runtime_error(fmt::format("to_instruction: The RPHI angle {} is not finite", radians));
    return d;
}

// An IDLE gate lasts its first parameter, truncated toward zero.
int idle_duration(double parameter) {
    if (!(parameter > INT_MIN - 1.0 && parameter < INT_MAX + 1.0))
        throw std::runtime_error(fmt::format("to_instruction: The IDLE duration {} is outside a 32-bit int", parameter));
    return static_cast<int>(parameter);
}

// One object of the list, ready to write but for its start time.
struct Instruction {
    const char* key = nullptr;
    std::array<int, 2> qubits{};
    size_t qubit_count = 0;
    std::array<double, 2> angles{};
    size_t angle_count = 0;

    void write(JsonWriter& writer, int start) const {
        writer.StartObject();
        writer.Key(key);
        writer.StartArray();
        for (size_t i = 0; i < qubit_count; ++i) writer.Int(qubits[i]);
        for (size_t i = 0; i < angle_count; ++i) writer.Double(angles[i]);
        writer.Int(start);
        writer.EndArray();
        writer.EndObject();
    }
};

class SlotSchedule {
public:
    SlotSchedule(const std::map<Coupler, int>& groups, bool separate_kinds)
        : m_groups(groups), m_separate_kinds(separate_kinds) {}

    void place_one_qubit(GateType kind, size_t qubit, int duration, const Instruction& entry) {
        const bool rotation = m_separate_kinds && kind == RPHI;
        size_t t = m_clocks[qubit];
        if (rotation)
            while (holds(t, CZ)) ++t;
        Slot& slot = slot_at(t, kind);
        if (rotation) slot.kind = RPHI;
        add(slot, entry, duration);
        m_clocks[qubit] = t + 1;
    }

    void place_cz(size_t q0, size_t q1, int duration, const Instruction& entry) {
        if (m_separate_kinds && q1 < q0) std::swap(q0, q1);
        size_t t = std::max(m_clocks[q0], m_clocks[q1]);
        std::optional<int> group;
        if (m_separate_kinds) {
            if (const auto it = m_groups.find({q0, q1}); it != m_groups.end()) group = it->second;
            while (holds(t, RPHI) || (holds(t, CZ) && group && *group != m_slots.at(t).group)) ++t;
        }
        Slot& slot = slot_at(t, CZ);
        if (m_separate_kinds) {
            if (group) slot.group = *group;
            slot.kind = CZ;
        }
        add(slot, entry, duration);
        m_clocks[q0] = m_clocks[q1] = t + 1;
    }

    // A barrier: its qubits wait for the latest of them.
    void level(const std::vector<size_t>& qubits) {
        size_t latest = 0;
        for (size_t q : qubits) latest = std::max(latest, m_clocks[q]);
        for (size_t q : qubits) m_clocks[q] = latest;
    }

    std::int64_t total_time() const {
        std::int64_t total = 0;
        for (const auto& [number, slot] : m_slots) total += slot.duration;
        return total;
    }

    // The gates by slot, each with its slot's start time. The total time must
    // fit an int; every start time is at most the total.
    void write(JsonWriter& writer) const {
        int start = 0;
        for (const auto& [number, slot] : m_slots) {
            for (const Instruction& entry : slot.entries) entry.write(writer, start);
            start += slot.duration;
        }
    }

private:
    struct Slot {
        GateType kind;
        int group = -1;
        int duration = 0;  // never negative: it starts at 0 and only grows
        std::vector<Instruction> entries;
    };

    bool holds(size_t t, GateType kind) const {
        const auto it = m_slots.find(t);
        return it != m_slots.end() && it->second.kind == kind;
    }

    Slot& slot_at(size_t t, GateType kind) { return m_slots.try_emplace(t, Slot{kind, -1, 0, {}}).first->second; }

    static void add(Slot& slot, const Instruction& entry, int duration) {
        slot.entries.push_back(entry);
        slot.duration = std::max(slot.duration, duration);
    }

    const std::map<Coupler, int>& m_groups;
    const bool m_separate_kinds;
    std::unordered_map<size_t, size_t> m_clocks;  // a qubit not yet seen is free from slot 0
    std::map<size_t, Slot> m_slots;
};

void schedule_gate(SlotSchedule& schedule, const QGate& gate, const ChipBackend& backend, int offset) {
    const NativeKind* kind = native_kind(gate.gate_type());
    if (!kind || !gate.control_qubits().empty()) throw std::runtime_error(kForeignGate);
    const std::vector<size_t> qubits = gate.target_qubits();
    const std::vector<double> parameters = gate.parameters();
    if (qubits.size() < kind->qubits || parameters.size() < kind->parameters)
        throw std::runtime_error(fmt::format("to_instruction: {} needs {} qubit(s) and {} parameter(s)", gate.name(),
                                             kind->qubits, kind->parameters));
    if (!kind->key) return schedule.level(qubits);

    Instruction entry{kind->key};
    for (; entry.qubit_count < kind->qubits; ++entry.qubit_count)
        entry.qubits[entry.qubit_count] = qubit_number(qubits[entry.qubit_count], offset);
    if (gate.gate_type() == RPHI) {
        // RPHI(theta, phi) is written axis angle first; its adjoint is RPHI(-theta, phi).
        const double theta = gate.is_dagger() ? -parameters[0] : parameters[0];
        entry.angles = {degrees(parameters[1]), degrees(theta)};
        entry.angle_count = 2;
    }
    const int duration = kind->duration ? backend.*(kind->duration) : idle_duration(parameters[0]);
    if (kind->qubits == 2)
        schedule.place_cz(qubits[0], qubits[1], duration, entry);
    else
        schedule.place_one_qubit(kind->type, qubits[0], duration, entry);
}

}  // namespace

std::string QProg::to_instruction(const ChipBackend& backend, int offset, bool separate_kinds) {
    SlotSchedule schedule(backend.double_gate_groups, separate_kinds);
    std::vector<std::pair<size_t, int>> measured;  // classical bit, qubit number
    for (const QProgOp& operation : flatten_operations()) {
        if (const auto* gate = std::get_if<QGate>(&operation))
            schedule_gate(schedule, *gate, backend, offset);
        else if (const auto* measure = std::get_if<QMeasure>(&operation))
            measured.emplace_back(measure->get_cbit().index, qubit_number(measure->get_qubit(), offset));
        else
            throw std::runtime_error(kForeignOperation);
    }
    const std::int64_t total = schedule.total_time();
    if (!fits_int(total))
        throw std::runtime_error(fmt::format("to_instruction: The total time {} is outside a 32-bit int", total));
    std::stable_sort(measured.begin(), measured.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    schedule.write(writer);
    writer.StartObject();
    writer.Key("Measure");
    writer.StartArray();
    writer.StartArray();
    for (const auto& [cbit, number] : measured) writer.Int(number);
    writer.EndArray();
    writer.Int(static_cast<int>(total));
    writer.EndArray();
    writer.EndObject();
    writer.EndArray();

    total_time = total;
    return {buffer.GetString(), buffer.GetSize()};
}

}  // namespace Vexil3
