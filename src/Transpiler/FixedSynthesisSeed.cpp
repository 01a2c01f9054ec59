#include "Transpiler/FixedSynthesisSeed.h"

#include <cstddef>
#include <mutex>

#include "Transpiler/TwoQubitWeylDecomposition.h"

namespace Vexil3 {

namespace {

// The number of open scopes, under the lock that also orders the seed's
// fixing and freeing.
struct OpenScopes {
    std::mutex lock;
    std::size_t count = 0;
};

OpenScopes& open_scopes() {
    static OpenScopes scopes;
    return scopes;
}

}  // namespace

FixedSynthesisSeed::FixedSynthesisSeed() {
    OpenScopes& scopes = open_scopes();
    const std::lock_guard<std::mutex> guard(scopes.lock);
    if (scopes.count == 0) set_synthesis_seed(kSeed);
    ++scopes.count;
}

FixedSynthesisSeed::~FixedSynthesisSeed() {
    OpenScopes& scopes = open_scopes();
    const std::lock_guard<std::mutex> guard(scopes.lock);
    if (--scopes.count == 0) clear_synthesis_seed();
}

}  // namespace Vexil3
