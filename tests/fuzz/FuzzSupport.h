#pragma once
// Shared by the fuzz targets: the compiler's report lines on standard output
// and standard error are switched off once, so that millions of inputs do not
// flood the terminal; the fuzzing engines report through stdio, which stays.

#include <iostream>

namespace fuzz_support {

inline void silence_library_output() {
    static const bool silenced = [] {
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    (void)silenced;
}

}  // namespace fuzz_support
