/*
 * Runs a program with its standard input, output and error on three pipes, so that a caller can
 * feed it, drain it and learn its exit status. The constructor gives the child one end of each
 * pipe and keeps the others in Handles, where a null stream handle means closed. Input goes
 * through write_input until close_input ends it, while repeated collect_once calls move what has
 * arrived into output_ and errors_ until both streams are closed.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "started_program.hpp"

namespace {

[[noreturn]] void throw_last_error(const std::string& what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Resetting the handle to null makes a second call do nothing, and it is what output_closed and
// collect_once test.
void close_if_open(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

struct Pipe {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
};

// Only the end the child gets is inheritable, so the child never holds our
// ends open and the end of input reaches it when we close ours.
Pipe make_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (CreatePipe(&pipe.read_end, &pipe.write_end, &inheritable, 0) == 0) {
        throw_last_error("CreatePipe");
    }
    // Both ends start out inheritable; for input, make_pipe(true) takes the flag off write_end,
    // for output and errors make_pipe(false) takes it off read_end.
    HANDLE ours = child_reads ? pipe.write_end : pipe.read_end;
    if (SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0) == 0) {
        throw_last_error("SetHandleInformation");
    }
    return pipe;
}

} // namespace

struct ChildProcess::Handles {
    HANDLE process = nullptr;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE errors = nullptr;
    std::optional<int> exit_status;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : handles_(std::make_unique<Handles>()) {
    Pipe input_pipe = make_pipe(true);
    Pipe output_pipe = make_pipe(false);
    Pipe errors_pipe = make_pipe(false);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // CreateProcessA wants the arguments as one string in writable memory, hence a non-const
    // string with the program as its first word.
    std::string command_line = windows_command_line(words);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_pipe.read_end;
    startup.hStdOutput = output_pipe.write_end;
    startup.hStdError = errors_pipe.write_end;
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &started);
    // Saved at once, because the CloseHandle calls below may overwrite the thread's last error.
    const DWORD error = GetLastError();
    // The child has its own copies by now. Were our copies of the write ends left open, the output
    // pipes would never report their end.
    CloseHandle(input_pipe.read_end);
    CloseHandle(output_pipe.write_end);
    CloseHandle(errors_pipe.write_end);
    handles_->input = input_pipe.write_end;
    handles_->output = output_pipe.read_end;
    handles_->errors = errors_pipe.read_end;
    // The destructor does not run when the constructor throws, and Handles closes nothing itself,
    // so our ends are closed here.
    if (created == 0) {
        close_if_open(handles_->input);
        close_if_open(handles_->output);
        close_if_open(handles_->errors);
        throw std::system_error(static_cast<int>(error), std::system_category(), "cannot start " + program);
    }
    CloseHandle(started.hThread);
    handles_->process = started.hProcess;
}

ChildProcess::~ChildProcess() {
    close_if_open(handles_->input);
    close_if_open(handles_->output);
    close_if_open(handles_->errors);
    if (!exit_status()) {
        TerminateProcess(handles_->process, 1);
        // TerminateProcess only requests the end; the wait makes sure the program is gone before
        // the destructor returns.
        WaitForSingleObject(handles_->process, INFINITE);
    }
    CloseHandle(handles_->process);
}

void ChildProcess::write_input(std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (WriteFile(handles_->input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0) {
            throw_last_error("write to the program's input");
        }
        // Drops what was accepted, so a partial write continues with the rest.
        text.remove_prefix(written);
    }
}

void ChildProcess::close_input() {
    close_if_open(handles_->input);
}

void ChildProcess::close_output() {
    close_if_open(handles_->output);
}

bool ChildProcess::output_closed() const {
    return handles_->output == nullptr && handles_->errors == nullptr;
}

// Returns after the first round that received something, at the deadline, or when both streams are
// closed. True means a stream is still open, not that text arrived. A deadline already past still
// allows one round.
bool ChildProcess::collect_once(Clock::time_point deadline) {
    // Anonymous pipes cannot be waited on, so look at both in turn and
    // sleep briefly while neither holds anything.
    const std::array<std::pair<HANDLE*, std::string*>, 2> streams{
        {{&handles_->output, &output_}, {&handles_->errors, &errors_}}};
    while (!output_closed()) {
        bool received_any = false;
        for (const auto& [handle, text] : streams) {
            if (*handle == nullptr) {
                continue;
            }
            DWORD available = 0;
            // Fails once the child's end is closed and the pipe is empty, which is how the end of
            // a stream is noticed.
            if (PeekNamedPipe(*handle, nullptr, 0, nullptr, &available, nullptr) == 0) {
                close_if_open(*handle);
                continue;
            }
            if (available == 0) {
                continue;
            }
            constexpr std::size_t chunk_size = 4096;
            std::array<char, chunk_size> buffer{};
            DWORD received = 0;
            // Asking for no more than is available keeps ReadFile from blocking. With 5000 bytes
            // waiting, this round takes 4096 and a later call the other 904.
            const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
            if (ReadFile(*handle, buffer.data(), wanted, &received, nullptr) == 0 || received == 0) {
                close_if_open(*handle);
                continue;
            }
            text->append(buffer.data(), received);
            received_any = true;
        }
        if (received_any || Clock::now() >= deadline) {
            break;
        }
        Sleep(1);
    }
    return !output_closed();
}

// The first status found is kept, so later calls no longer ask the process; an empty result makes
// the destructor kill the program.
std::optional<int> ChildProcess::exit_status() {
    if (!handles_->exit_status) {
        handles_->exit_status = exit_status_if_ended(handles_->process);
    }
    return handles_->exit_status;
}
