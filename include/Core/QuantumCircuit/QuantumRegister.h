#pragma once
// A register's name, declared size and qubit list; circuits and programs also
// use it as the cache of the qubits their operations touch.

#include <cstdint>
#include <string>
#include <vector>

namespace Vexil3 {

class QuantumRegister {
public:
    // With an empty list the qubits are 0..size-1; a non-empty list must hold
    // `size` entries ("error number of qubits provided."). An empty name
    // becomes "QuantumRegister<n>" with a process-wide number.
    QuantumRegister(std::int32_t size, const std::string& name, const std::vector<size_t>& qubits);

    // Appends the qubits not yet listed, raising `size` to cover them.
    void add_qubits(const std::vector<size_t>& new_qubits);
    // Renames every listed qubit q to map[q], keeping their order; the size
    // becomes the highest renamed qubit plus one.
    void rename(const std::vector<size_t>& map);

    // `qubits_num` as a register size, refused (naming `owner`) beyond the
    // 32-bit range.
    static std::int32_t checked_size(size_t qubits_num, const char* owner);

    // The next number for an unnamed register (thread-safe).
    static std::uint64_t next_instances_counter();

    std::string name;
    size_t size = 0;
    std::vector<size_t> qubits;
    bool cache_valid = false;
    size_t cached_op_count = 0;  // operations whose qubits the list already holds
};

}  // namespace Vexil3
