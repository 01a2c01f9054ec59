#pragma once
// Names of the Kraus noise operators, by operator number.

#include <map>
#include <string>

namespace Vexil3 {

inline const std::map<int, std::string> noise_operator_names{
    {0, "BITFLIP_KRAUS_OPERATOR"},
    {1, "BIT_PHASE_FLIP_OPRATOR"},
    {2, "DAMPING_KRAUS_OPERATOR"},
    {3, "DECOHERENCE_KRAUS_OPERATOR"},
    {4, "DEPHASING_KRAUS_OPERATOR"},
    {5, "DEPOLARIZING_KRAUS_OPERATOR"},
    {6, "PHASE_DAMPING_OPRATOR"},
};

}  // namespace Vexil3
