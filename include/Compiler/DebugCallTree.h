#pragma once
// The compiler's call-trace object, shared by pointer among the scanner, the
// parser and the program builder.

#include <cstdint>
#include <deque>
#include <string>

class DebugCallTree {
public:
    // The label names the compilation; it is not kept.
    explicit DebugCallTree(const std::string& /*label*/) {}

    std::deque<int> node_stack{-1};
    std::deque<std::string> labels;
    std::int64_t current_node = -1;
};
