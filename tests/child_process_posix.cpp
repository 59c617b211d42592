#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "child_process.hpp"
#include "started_program.hpp"

namespace {

[[noreturn]] void throw_system_error(const std::string& what, int error) {
    throw std::system_error(error, std::generic_category(), what);
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// Close-on-exec, so that no other child inherits a pipe end and holds it open;
// posix_spawn's dup2 clears the flag on the copies the child gets.
Pipe make_pipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw_system_error("pipe2", errno);
    }
    return {ends[0], ends[1]};
}

void close_if_open(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

// Appends what the pipe holds to `text` when poll found it ready; closes it
// at its end. A closed pipe has a negative descriptor, which poll skips.
void read_if_ready(const pollfd& watched, int& descriptor, std::string& text) {
    if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return;
    }
    constexpr std::size_t chunk_size = 4096;
    std::array<char, chunk_size> buffer{};
    const ssize_t received = read(descriptor, buffer.data(), buffer.size());
    if (received > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(received));
    } else if (received == 0 || errno != EINTR) {
        close_if_open(descriptor);
    }
}

} // namespace

struct ChildProcess::Handles {
    pid_t process = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    std::optional<int> exit_status;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : handles_(std::make_unique<Handles>()) {
    // A write to a program that has already ended must fail with EPIPE, not
    // kill the test runner. The program inherits the ignored signal, since
    // posix_spawn keeps ignored signals ignored, so its own writes to a
    // closed output fail the same way (see close_output).
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        throw_system_error("ignoring SIGPIPE", errno);
    }

    const Pipe input_pipe = make_pipe();
    const Pipe output_pipe = make_pipe();
    const Pipe errors_pipe = make_pipe();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_pipe.read_end, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output_pipe.write_end, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors_pipe.write_end, STDERR_FILENO);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argument_vector(words);

    const int error = posix_spawn(&handles_->process, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input_pipe.read_end);
    close(output_pipe.write_end);
    close(errors_pipe.write_end);
    handles_->input = input_pipe.write_end;
    handles_->output = output_pipe.read_end;
    handles_->errors = errors_pipe.read_end;
    if (error != 0) {
        close_if_open(handles_->input);
        close_if_open(handles_->output);
        close_if_open(handles_->errors);
        throw_system_error("cannot start " + program, error);
    }
}

ChildProcess::~ChildProcess() {
    close_if_open(handles_->input);
    close_if_open(handles_->output);
    close_if_open(handles_->errors);
    if (!handles_->exit_status) {
        kill(handles_->process, SIGKILL);
        waitpid(handles_->process, nullptr, 0);
    }
}

void ChildProcess::write_input(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(handles_->input, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_system_error("write to the program's input", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ChildProcess::close_input() {
    close_if_open(handles_->input);
}

void ChildProcess::close_output() {
    close_if_open(handles_->output);
}

bool ChildProcess::output_closed() const {
    return handles_->output < 0 && handles_->errors < 0;
}

bool ChildProcess::collect_once(Clock::time_point deadline) {
    if (output_closed()) {
        return false;
    }
    std::array<pollfd, 2> watched{{{handles_->output, POLLIN, 0}, {handles_->errors, POLLIN, 0}}};
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(remaining.count(), 0)));
    if (ready < 0 && errno != EINTR) {
        throw_system_error("poll", errno);
    }
    read_if_ready(watched[0], handles_->output, output_);
    read_if_ready(watched[1], handles_->errors, errors_);
    return !output_closed();
}

std::optional<int> ChildProcess::exit_status() {
    if (!handles_->exit_status) {
        handles_->exit_status = exit_status_if_ended(handles_->process);
    }
    return handles_->exit_status;
}
