#include "Core/QuantumCircuit/GateType.h"

#include "Utils/CheckedLookup.h"

namespace Vexil3 {

GateTypeToName::GateTypeToName() {
    for (const auto& [type, name] : gate_name_table) map_.emplace_hint(map_.end(), type, name);
}

const std::string& GateTypeToName::at(GateType type) const { return checked_at(map_, type); }

GateNameToType::GateNameToType() {
    for (const auto& [type, name] : gate_name_table) map_.emplace(name, type);
    // The one spelling variant that reads back: "RPhi" is RPHI too.
    map_.emplace("RPhi", RPHI);
}

GateType GateNameToType::at(const std::string& name) const { return checked_at(map_, name); }

}  // namespace Vexil3
