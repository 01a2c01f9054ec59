// The fuzz check: replays every fuzz target's corpus and regression inputs,
// then a fixed number of seeded mutations of them (byte edits, dictionary
// insertions, corpus splices, repeated chunks). The same inputs run every
// time. An exception that escapes a target, a crash or a sanitizer report
// fails the check; the input that caused it is written to a file, to join the
// target's regression inputs.
//
//   vexil3_fuzz_check <fuzz directory> [mutations per target]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

// name is used both as the corpus subdirectory and as the suffix of the failure file name.
struct FuzzTarget {
    const char* name;
    Entry entry;
};

}  // namespace

#include "FuzzTargets.inc"  // kFuzzTargets, generated from tests/fuzz/*Target.cpp

namespace {

namespace fs = std::filesystem;

// Mutated inputs are cut to this length after their edits, so repeated chunks cannot grow without
// bound.
constexpr std::size_t kMaxLength = 4096;
constexpr std::uint64_t kSeed = 0x5eed2026;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing directory gives no inputs. Sorting the paths fixes the replay order, whatever order
// the directory listing returns.
std::vector<std::string> read_inputs(const fs::path& directory) {
    std::vector<fs::path> paths;
    if (fs::is_directory(directory))
        for (const auto& entry : fs::directory_iterator(directory))
            if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> inputs;
    for (const fs::path& path : paths) inputs.push_back(read_file(path));
    return inputs;
}

// Quoted words of a dictionary in the libFuzzer form: name="text" or "text",
// with \\, \" and \xNN escapes; other lines are ignored.
std::vector<std::string> read_dictionary(const fs::path& path) {
    std::vector<std::string> words;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        // Comments, empty lines and lines without a pair of quotes are skipped. open and close are
        // the first and last quote on the line.
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
        std::string word;
        for (std::size_t i = open + 1; i < close; ++i) {
            // A backslash in the last position before the closing quote is kept as it is.
            if (line[i] != '\\' || i + 1 >= close) {
                word += line[i];
            } else if (line[i + 1] == 'x' && i + 3 < close) {
                word += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                word += line[++i];
            }
        }
        words.push_back(word);
    }
    return words;
}

class Mutator {
public:
    Mutator(std::uint64_t seed, const std::vector<std::string>& inputs, const std::vector<std::string>& words)
        : random(seed), inputs(inputs), words(words) {}

    std::string next() {
        // With no inputs, mutation starts from an empty string.
        std::string text = inputs.empty() ? std::string() : inputs[pick(inputs.size())];
        // Each output gets between 1 and 5 edits.
        for (std::size_t edits = 1 + pick(5); edits > 0; --edits) edit(text);
        if (text.size() > kMaxLength) text.resize(kMaxLength);
        return text;
    }

private:
    // n == 0 returns 0, because the distribution range 0 to n - 1 would otherwise be invalid.
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

    char byte() {
        static const std::string interesting{'\0', '\xff', '\x80', '(', ')', '-', '/', '*', '"', '\'', '\n', ' ',
                                             '0', '9', '.', 'e', 'x', '_', '~', '!', '^'};
        // Half the time the byte comes from the list of syntax-heavy characters, and half the time
        // it is any of the 256 values.
        return pick(2) ? interesting[pick(interesting.size())] : static_cast<char>(pick(256));
    }

    void edit(std::string& text) {
        // at can equal text.size(), so inserts may append at the end.
        const std::size_t at = pick(text.size() + 1);
        switch (pick(8)) {
            case 0:
                if (!text.empty()) text[pick(text.size())] ^= static_cast<char>(1u << pick(8));
                break;
            case 1:
                if (!text.empty()) text[pick(text.size())] = byte();
                break;
            case 2: text.insert(at, 1, byte()); break;
            // Removes 0 to 7 characters; erase stops at the end of the string.
            case 3: text.erase(at, pick(8)); break;
            case 4:
            case 5:
                if (!words.empty()) text.insert(at, words[pick(words.size())]);
                break;
            case 6:
                if (!inputs.empty()) {  // splice: this input's head, another's tail
                    const std::string& other = inputs[pick(inputs.size())];
                    // The head is kept up to at, and the tail starts anywhere in the other input,
                    // possibly at its very end.
                    text = text.substr(0, at) + other.substr(pick(other.size() + 1));
                }
                break;
            default: {  // a chunk repeated, to reach nesting and length limits
                // At the end of the text the chunk is empty and nothing changes. Otherwise 1 to 4
                // characters are repeated 1 to 400 times.
                const std::string chunk = text.substr(at, 1 + pick(4));
                std::string repeated;
                for (std::size_t times = 1 + pick(400); times > 0; --times) repeated += chunk;
                text.insert(at, repeated);
                break;
            }
        }
    }

    std::mt19937_64 random;
    // Both members are references, so the caller's vectors must outlive the Mutator, as they do
    // inside main's loop.
    const std::vector<std::string>& inputs;
    const std::vector<std::string>& words;
};

// The input under test, written to "fuzz-failure-<target>" when the process
// aborts (every sanitizer report ends in abort(), see the default options)
// or hangs.
const char* current_target = "";
const std::string* current_input = nullptr;
// A fixed buffer filled in run, so the signal handler never allocates.
char failure_file[256] = "";

// Uses only open, write and close, the async-signal-safe calls, because it runs from the abort and
// alarm handlers.
void save_current_input() {
    if (!current_input) return;
    const int fd = ::open(failure_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, current_input->data(), current_input->size());
    ::close(fd);
    const char note[] = "\nfuzz check: the failing input is in the file ";
    if (written >= 0 && ::write(STDERR_FILENO, note, sizeof note - 1) > 0) {
        (void)::write(STDERR_FILENO, failure_file, std::strlen(failure_file));
        (void)::write(STDERR_FILENO, "\n", 1);
    }
}

extern "C" void on_abort(int signal) {
    save_current_input();
    // Restores the default action and raises the same signal again, so the process still dies with
    // it once the input is saved.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An input that runs longer than this is a hang.
constexpr unsigned kSecondsPerInput = 10;

extern "C" void on_timeout(int) {
    const char note[] = "fuzz check: an input ran for more than 10 seconds";
    (void)::write(STDERR_FILENO, note, sizeof note - 1);
    // A hang is handled as an abort: the input is saved, and then the default SIGABRT ends the
    // process.
    on_abort(SIGABRT);
}

bool run(const FuzzTarget& target, const std::string& input) {
    // Target names are compared as pointers. The file name is rebuilt only when a new target
    // starts.
    if (current_target != target.name) {
        current_target = target.name;
        std::snprintf(failure_file, sizeof failure_file, "fuzz-failure-%s", target.name);
    }
    current_input = &input;
    try {
        ::alarm(kSecondsPerInput);
        target.entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ::alarm(0);
        return true;
    } catch (...) {
        std::fprintf(stderr, "fuzz check: an exception escaped target %s\n", target.name);
        save_current_input();
        return false;
    }
}

}  // namespace

// Both sanitizers end each report with abort(), which reaches on_abort and saves the input.
extern "C" const char* __asan_default_options() { return "abort_on_error=1:detect_stack_use_after_return=1"; }
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:halt_on_error=1:print_stacktrace=1"; }

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fuzz directory> [mutations per target]\n", argv[0]);
        return 2;
    }
    const fs::path directory = argv[1];
    // Without a second argument, each target gets 20000 mutations.
    const std::size_t mutations = argc > 2 ? std::stoul(argv[2]) : 20000;
    // The handlers are installed before any target runs, so every input is covered.
    std::signal(SIGABRT, on_abort);
    std::signal(SIGALRM, on_timeout);

    const std::vector<std::string> words = read_dictionary(directory / "tessarir.dict");
    for (const FuzzTarget& target : kFuzzTargets) {
        std::vector<std::string> inputs = read_inputs(directory / target.name / "corpus");
        const std::vector<std::string> regressions = read_inputs(directory / target.name / "regressions");
        // Regression inputs are replayed and also serve as seeds for mutation.
        inputs.insert(inputs.end(), regressions.begin(), regressions.end());
        for (const std::string& input : inputs)
            if (!run(target, input)) return 1;

        // XORing the fixed seed with the name's hash gives each target its own mutation stream.
        Mutator mutator(kSeed ^ std::hash<std::string>{}(target.name), inputs, words);
        for (std::size_t i = 0; i < mutations; ++i)
            if (!run(target, mutator.next())) return 1;
        std::printf("fuzz check: %s: %zu inputs, %zu mutations\n", target.name, inputs.size(), mutations);
    }
    return 0;
}
