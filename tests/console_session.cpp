#include "console_session.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

// How often to look again at the screen and for the program's end.
constexpr std::chrono::milliseconds poll_interval{10};

using Clock = std::chrono::steady_clock;

} // namespace

const std::string& ConsoleSession::screen() {
    read_screen();
    return screen_;
}

bool ConsoleSession::wait_for_screen(const std::string& expected, Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    // Once the program has ended, the screen shows all it ever will.
    while (screen() != expected && !exit_status() && Clock::now() < deadline) {
        std::this_thread::sleep_for(poll_interval);
    }
    return screen() == expected;
}

bool ConsoleSession::still_running_after(Duration period) {
    const auto deadline = Clock::now() + period;
    while (Clock::now() < deadline && !exit_status()) {
        std::this_thread::sleep_for(poll_interval);
    }
    read_screen();
    return !exit_status();
}

std::optional<int> ConsoleSession::wait_for_exit(Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    std::optional<int> status = exit_status();
    while (!status && Clock::now() < deadline) {
        std::this_thread::sleep_for(poll_interval);
        status = exit_status();
    }
    read_screen();
    return status;
}
