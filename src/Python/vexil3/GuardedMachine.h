#pragma once
// A virtual machine as Python holds it: the library's machine and a lock that
// lets one call at a time use it. Calls that compute give up the interpreter
// lock first and take the machine's lock after it, never the other way round,
// so that a thread waiting for a busy machine never holds up the interpreter
// while other threads run their own machines.

#include <mutex>
#include <utility>

#include <pybind11/pybind11.h>

#include "Core/QuantumMachine/QResult.h"

namespace vexil3_python {

template <typename Machine>
class GuardedMachine : public Machine {
public:
    // body(machine) without the interpreter lock and with the machine's own.
    // The body takes its inputs as values, or reads in place a numpy array
    // that the call holds (another Python thread may still write into that
    // array meanwhile, as it may during numpy's own copies without the lock),
    // and returns a value, never a reference into the machine; it takes the
    // interpreter lock back itself, and only briefly, to build a Python object.
    template <typename Body>
    auto released(Body&& body) {
        const pybind11::gil_scoped_release release;
        const std::lock_guard lock(m_mutex);
        return std::forward<Body>(body)(static_cast<Machine&>(*this));
    }

    // The machine's own record, for a body of `released` to copy from while
    // it holds the machine's lock.
    const Vexil3::QResult& record() const { return this->m_result; }

private:
    std::mutex m_mutex;
};

}  // namespace vexil3_python
