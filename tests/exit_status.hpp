// A started program's exit status, asked without waiting, for the tests
// that start avgdev on pipes and at a console.
#pragma once

#include <optional>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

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
