/*
 * Waiting for an exit takes two phases under one deadline: first the pipes are drained, since a
 * program blocked on a full pipe could never end, then its exit status is polled.
 */
#include "child_process.hpp"

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

namespace {

// How often to look again for an exit that the closed pipes do not announce.
constexpr std::chrono::milliseconds poll_interval{5};

} // namespace

bool ChildProcess::wait_for_output_ending(std::string_view text, Duration timeout) {
    collect_until(Clock::now() + timeout, [&] { return output_.ends_with(text); });
    // Collecting also stops at the deadline or at closed pipes, so the text itself decides.
    return output_.ends_with(text);
}

bool ChildProcess::still_running_after(Duration period) {
    const auto deadline = Clock::now() + period;
    collect_until(deadline, [] { return false; });
    while (Clock::now() < deadline && !exit_status()) {
        std::this_thread::sleep_for(poll_interval);
    }
    return !exit_status();
}

std::optional<int> ChildProcess::wait_for_exit(Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    collect_until(deadline, [] { return false; });
    // Asked once even past the deadline, so an exit during collecting still counts.
    std::optional<int> status = exit_status();
    while (!status && Clock::now() < deadline) {
        std::this_thread::sleep_for(poll_interval);
        status = exit_status();
    }
    return status;
}
