#include "console_session.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

// How often to look again at the screen and for the program's end.
constexpr std::chrono::milliseconds poll_interval{10};

using Clock = std::chrono::steady_clock;

// The program's output and the echo only ever add to what the console
// shows: a terminal appends the bytes it receives, and a Win32 console
// fills its lines from the left and goes down, and what screen() drops of
// a line, its trailing blanks, as_shown() drops too. So a screen that is
// not the start of `expected` has gone astray for good.
bool could_still_become(const std::string& screen, const std::string& expected) {
    return expected.starts_with(screen);
}

} // namespace

const std::string& ConsoleSession::screen() {
    read_screen();
    return screen_;
}

bool ConsoleSession::wait_for_screen(const std::string& expected, Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    // Once the program has ended, the screen shows all it ever will.
    while (screen() != expected && could_still_become(screen_, expected) && !exit_status() && Clock::now() < deadline) {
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
