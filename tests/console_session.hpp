// A program started at a console of its own, as a person meets it: the
// test types at the console key by key and reads back what the console
// shows. On Linux and other POSIX systems that is a pseudo-terminal in the
// terminal's default mode (whole lines, echoed); on Windows a Win32
// console of the program's own, without a window.
//
// Keys are written as characters: a printable character is its own key,
// '\n' is Enter, '\x04' Ctrl-D and '\x1a' Ctrl+Z.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConsoleSession {
  public:
    using Duration = std::chrono::milliseconds;

    // Starts the program named by the first of `command`'s words, with the
    // rest as its arguments, and its standard input, output and error on the
    // console. Throws std::system_error when there is no console to be had
    // or the program cannot be started.
    explicit ConsoleSession(const std::vector<std::string>& command);
    // Kills the program if it is still running, so a failed test never
    // leaves one behind.
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
    ConsoleSession(ConsoleSession&&) = delete;
    ConsoleSession& operator=(ConsoleSession&&) = delete;

    void type(std::string_view keys);

    // What the console shows of `text` written by the program or echoed as
    // it was typed, in the form that screen() has: on a terminal, every line
    // end as the "\r\n" that the terminal receives; in a Win32 console, the
    // lines without the blanks at their ends, which the console's cells
    // cannot tell from empty ones. The same form as screen() returns.
    static std::string as_shown(std::string_view text);
    // What the console echoes for `keys`: the characters typed, Enter as a
    // line end, and Ctrl-D as nothing on a terminal, Ctrl+Z as "^Z" in a
    // Win32 console.
    static std::string echo_of(std::string_view keys);

    // What the console shows now: on a terminal, every byte it received,
    // from the program or as echo; in a Win32 console, its lines from the
    // top to the cursor's, each without its trailing blanks, joined by "\n".
    const std::string& screen();

    // Waits until the screen shows exactly `expected`; false as soon as it
    // shows what `expected` does not begin with, which no later output or
    // echo can mend, once the program has ended without it, or when it
    // still does not after `timeout`.
    bool wait_for_screen(const std::string& expected, Duration timeout);
    // Reports whether the program has still not ended after `period`.
    bool still_running_after(Duration period);
    // The program's exit status once it has ended, or nothing when it is
    // still running after `timeout`.
    std::optional<int> wait_for_exit(Duration timeout);

  private:
    // Brings screen_ up to date with the console.
    void read_screen();
    // The exit status once the program has ended, without waiting.
    std::optional<int> exit_status();

    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string screen_;
};
