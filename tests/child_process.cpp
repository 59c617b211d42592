/*
 * Waits on the program in two stages: output is collected until a deadline, and where the exit
 * matters, it is then polled for, since closed pipes do not prove that the program has ended.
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

bool ChildProcess::wait_for_output(std::string_view expected, Duration timeout) {
    // With "ab" expected, "a" keeps collecting while "ac" stops at once.
    collect_until(Clock::now() + timeout, [&] { return !expected.starts_with(output_) || output_ == expected; });
    return output_ == expected;
}

bool ChildProcess::still_running_after(Duration period) {
    const auto deadline = Clock::now() + period;
    collect_until(deadline, [] { return false; });
    // Time is left here only when both pipes closed early.
    while (Clock::now() < deadline && !exit_status()) {
        std::this_thread::sleep_for(poll_interval);
    }
    return !exit_status();
}

std::optional<int> ChildProcess::wait_for_exit(Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    collect_until(deadline, [] { return false; });
    // Asked once whatever the time, so an exit seen just at the deadline still counts.
    std::optional<int> status = exit_status();
    while (!status && Clock::now() < deadline) {
        std::this_thread::sleep_for(poll_interval);
        status = exit_status();
    }
    return status;
}
