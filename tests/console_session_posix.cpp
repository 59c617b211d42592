#include <fcntl.h>
#include <poll.h>
// kill() is POSIX's: <signal.h> declares it, <csignal> need not.
#include <signal.h> // NOLINT(modernize-deprecated-headers)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console_session.hpp"
#include "started_program.hpp"

namespace {

[[noreturn]] void throw_system_error(const std::string& what, int error) {
    throw std::system_error(error, std::generic_category(), what);
}

// Once the program has ended, the last of its output can still be on its
// way through the terminal; the end of the terminal's other side says that
// all of it has arrived. Generous: it only stops a test that would hang.
constexpr int arrival_timeout_milliseconds = 10'000;

// A terminal sends a carriage return for the Enter key; the terminal's
// default settings turn it into the line end that the program reads.
constexpr char enter_key = '\r';

// Room for a name such as /dev/pts/12345.
constexpr std::size_t terminal_name_size = 64;
constexpr std::size_t read_chunk_size = 4096;

} // namespace

struct ConsoleSession::Handles {
    pid_t process = -1;
    // The terminal's side that the test holds, as a terminal emulator does:
    // keys written to it reach the program, and what the program writes
    // and the echo come back from it. Its other side only the program holds,
    // so that it closes when the program ends.
    int terminal = -1;
    bool terminal_closed = false;
    std::optional<int> exit_status;
};

ConsoleSession::ConsoleSession(const std::vector<std::string>& command) : handles_(std::make_unique<Handles>()) {
    handles_->terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (handles_->terminal < 0) {
        throw_system_error("posix_openpt", errno);
    }
    std::array<char, terminal_name_size> terminal_name{};
    if (grantpt(handles_->terminal) != 0 || unlockpt(handles_->terminal) != 0 ||
        ptsname_r(handles_->terminal, terminal_name.data(), terminal_name.size()) != 0) {
        const int error = errno;
        close(handles_->terminal);
        throw_system_error("setting up the pseudo-terminal", error);
    }

    // In a session of its own, the program opens the terminal as its
    // controlling terminal, as a login shell's commands have it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal_name.data(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);

    std::vector<std::string> words = command;
    std::vector<char*> argv = argument_vector(words);

    const int error = posix_spawn(&handles_->process, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        close(handles_->terminal);
        throw_system_error("cannot start " + words.front(), error);
    }
}

ConsoleSession::~ConsoleSession() {
    if (!handles_->exit_status) {
        kill(handles_->process, SIGKILL);
        waitpid(handles_->process, nullptr, 0);
    }
    close(handles_->terminal);
}

void ConsoleSession::type(std::string_view keys) {
    for (const char key : keys) {
        const char sent = key == '\n' ? enter_key : key;
        ssize_t written = 0;
        do {
            written = write(handles_->terminal, &sent, 1);
        } while (written < 0 && errno == EINTR);
        if (written != 1) {
            throw_system_error("typing at the terminal", errno);
        }
    }
}

std::string ConsoleSession::as_shown(std::string_view text) {
    std::string shown;
    for (const char character : text) {
        if (character == '\n') {
            shown += '\r';
        }
        shown += character;
    }
    return shown;
}

std::string ConsoleSession::echo_of(std::string_view keys) {
    std::string echo;
    for (const char key : keys) {
        if (key != '\x04') {
            echo += key;
        }
    }
    return echo;
}

void ConsoleSession::read_screen() {
    // Until the program has ended, whatever has arrived; after that, all of
    // it, up to the close of the terminal's other side.
    const int wait_milliseconds = handles_->exit_status ? arrival_timeout_milliseconds : 0;
    while (!handles_->terminal_closed) {
        pollfd watched{handles_->terminal, POLLIN, 0};
        const int ready = poll(&watched, 1, wait_milliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return;
        }
        std::array<char, read_chunk_size> buffer{};
        const ssize_t received = read(handles_->terminal, buffer.data(), buffer.size());
        if (received > 0) {
            screen_.append(buffer.data(), static_cast<std::size_t>(received));
        } else if (received == 0 || (errno != EINTR && errno != EAGAIN)) {
            // EIO: the program's side has closed and everything is read.
            handles_->terminal_closed = true;
        }
    }
}

std::optional<int> ConsoleSession::exit_status() {
    if (!handles_->exit_status) {
        handles_->exit_status = exit_status_if_ended(handles_->process);
    }
    return handles_->exit_status;
}
