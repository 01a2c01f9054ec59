#pragma once
// A race of independent trials on their own threads: the first trial to offer
// a result wins and asks the others to stop through their cancel flags.

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace Vexil3 {

template <typename Result>
class TrialRace {
public:
    explicit TrialRace(size_t trials) : m_cancel(trials), m_errors(trials) {}

    // True once some trial has won.
    bool decided() const { return m_done.load(); }
    // Set when another trial has won; a trial polls its own flag.
    std::atomic<bool>& cancel_flag(size_t trial) { return m_cancel[trial]; }

    // A finished trial's result. The first offer wins: it is kept and every
    // other trial is cancelled. Later offers are dropped (false).
    bool offer(size_t trial, Result result) {
        if (m_done.exchange(true)) return false;
        m_winner.emplace(std::move(result), trial);
        for (size_t other = 0; other < m_cancel.size(); ++other)
            if (other != trial) m_cancel[other].store(true);
        return true;
    }

    // Runs trial(i) for every trial index, each on its own thread, or one
    // after the other in index order when `sequential`; every thread is
    // joined before this returns. Gives the winner's result and index. When
    // no trial won, the error of the first trial that failed is rethrown.
    std::pair<Result, size_t> run(const std::function<void(size_t)>& trial, bool sequential) {
        auto guarded = [&](size_t i) {
            try {
                trial(i);
            } catch (...) {
                m_errors[i] = std::current_exception();
            }
        };
        if (sequential) {
            for (size_t i = 0; i < m_cancel.size(); ++i) guarded(i);
        } else {
            run_threads(guarded);
        }
        if (m_winner) return std::move(*m_winner);
        for (const std::exception_ptr& error : m_errors)
            if (error) std::rethrow_exception(error);
        throw std::runtime_error("TrialRace: no trial finished.");
    }

private:
    template <typename Task>
    void run_threads(Task& task) {
        std::vector<std::thread> threads;
        try {
            for (size_t i = 0; i < m_cancel.size(); ++i) threads.emplace_back(task, i);
        } catch (...) {
            // A thread that could not start: stop the started ones before leaving.
            m_done.store(true);
            for (std::atomic<bool>& cancel : m_cancel) cancel.store(true);
            for (std::thread& thread : threads) thread.join();
            throw;
        }
        for (std::thread& thread : threads) thread.join();
    }

    std::atomic<bool> m_done{false};
    std::vector<std::atomic<bool>> m_cancel;
    std::vector<std::exception_ptr> m_errors;
    std::optional<std::pair<Result, size_t>> m_winner;
};

}  // namespace Vexil3
