#pragma once
// A scope in which every synthesis draw repeats: while one is open anywhere
// in the process, each diagonalisation of the two-qubit Weyl decomposition
// seeds its engine with one fixed value instead of a draw from the system's
// random device. TwoQubitBasisDecomposer::getInstance() is built under that
// value too, so its factors are the same in every process. The same input then
// gives the same circuit on every call and in every process, whatever the
// threads and their timing.

namespace Vexil3 {

class FixedSynthesisSeed {
public:
    // The value every diagonalisation draws from inside a scope.
    static constexpr unsigned kSeed = 151;

    // Scopes may nest and overlap on several threads: the seed is fixed when
    // the first one opens and set free again when the last one closes, also
    // where a caller had fixed it before with set_synthesis_seed. Synthesis
    // on other threads meanwhile draws the fixed seed too.
    FixedSynthesisSeed();
    ~FixedSynthesisSeed();
    FixedSynthesisSeed(const FixedSynthesisSeed&) = delete;
    FixedSynthesisSeed& operator=(const FixedSynthesisSeed&) = delete;
};

}  // namespace Vexil3
