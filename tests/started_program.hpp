// What the tests' two ways of starting a program share, on each system:
// the program's words as the system takes them, and its exit status, asked
// without waiting.
#pragma once

#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

// The command line that starts a program with `words`, built so that its C
// runtime splits it into the same words again: every word quoted, with
// quotes and the backslashes before them escaped.
inline std::string windows_command_line(const std::vector<std::string>& words) {
    std::string command_line;
    for (const std::string& word : words) {
        if (!command_line.empty()) {
            command_line += ' ';
        }
        command_line += '"';
        std::size_t backslashes = 0;
        for (const char character : word) {
            if (character == '\\') {
                ++backslashes;
                continue;
            }
            const std::size_t copies = character == '"' ? 2 * backslashes + 1 : backslashes;
            command_line.append(copies, '\\');
            backslashes = 0;
            command_line += character;
        }
        command_line.append(2 * backslashes, '\\');
        command_line += '"';
    }
    return command_line;
}

// The status once `process` has ended; nothing while it runs.
inline std::optional<int> exit_status_if_ended(HANDLE process) {
    DWORD status = 0;
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 || GetExitCodeProcess(process, &status) == 0) {
        return std::nullopt;
    }
    return static_cast<int>(status);
}
#else
#include <sys/types.h>
#include <sys/wait.h>

// The argument vector that posix_spawn takes for `words`, ending in a null
// pointer; it points into `words`, which must outlive it.
inline std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// The status once `process` has ended, which also reaps it; nothing while
// it runs. A program that a signal ended gets the shell's 128 plus the
// signal's number, so that a crash never reads as success.
inline std::optional<int> exit_status_if_ended(pid_t process) {
    constexpr int signal_status_base = 128;
    int status = 0;
    if (waitpid(process, &status, WNOHANG) != process) {
        return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : signal_status_base + WTERMSIG(status);
}
#endif
