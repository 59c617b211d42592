#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console_session.hpp"
#include "started_program.hpp"

namespace {

[[noreturn]] void throw_error(DWORD error, const std::string& what) {
    throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

// A program started with CREATE_NO_WINDOW gets a console of its own: on
// Windows before CreateProcess returns, under Wine as the program starts
// up, so it may not be there yet. Generous: this only stops a program that
// never gets one.
void attach_to_console_of(HANDLE process, DWORD process_id) {
    constexpr std::chrono::milliseconds poll_interval{10};
    constexpr std::chrono::seconds timeout{60};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (AttachConsole(process_id) == 0) {
        const DWORD error = GetLastError();
        if (exit_status_if_ended(process)) {
            throw_error(error, "attaching to the console of a program that has ended");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw_error(error, "attaching to the program's console");
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

HANDLE open_console(const wchar_t* name) {
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw_error(GetLastError(), "opening the console");
    }
    return handle;
}

// One key pressed and released, as the keyboard delivers it to the console.
struct Key {
    wchar_t character;
    WORD virtual_key;
    DWORD modifiers;
};

// The virtual key comes from the character itself for the keys that the
// tests type (Enter, Ctrl+Z, the blank, digits and letters), not from the
// keyboard layout, which differs from one machine to the next.
Key key_for(char typed) {
    const auto character = static_cast<wchar_t>(static_cast<unsigned char>(typed));
    if (typed == '\n') {
        return {L'\r', VK_RETURN, 0};
    }
    if (typed == '\x1a') {
        return {character, 'Z', LEFT_CTRL_PRESSED};
    }
    if (typed == ' ') {
        return {character, VK_SPACE, 0};
    }
    if (typed >= '0' && typed <= '9') {
        return {character, static_cast<WORD>(typed), 0};
    }
    if (typed >= 'a' && typed <= 'z') {
        return {character, static_cast<WORD>(typed - 'a' + 'A'), 0};
    }
    if (typed >= 'A' && typed <= 'Z') {
        return {character, static_cast<WORD>(typed), SHIFT_PRESSED};
    }
    // Any other character reaches the console through its character alone.
    return {character, 0, 0};
}

} // namespace

// Owns what a session opens, so that a session that fails half-way, such
// as one whose program never gets a console, leaves no program running.
struct ConsoleSession::Handles {
    HANDLE process = nullptr;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    std::optional<int> exit_status;

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    Handles(Handles&&) = delete;
    Handles& operator=(Handles&&) = delete;
    ~Handles() {
        if (process != nullptr) {
            if (!exit_status_if_ended(process)) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, INFINITE);
            }
            CloseHandle(process);
        }
        for (HANDLE handle : {input, output}) {
            if (handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
        }
        FreeConsole();
    }
};

ConsoleSession::ConsoleSession(const std::vector<std::string>& command) : handles_(std::make_unique<Handles>()) {
    // The program gets a fresh console of its own, which the test then
    // shares. It has no window, which no test reads and which under Wine
    // would need an X display. AttachConsole takes only a process with no
    // console.
    FreeConsole();
    std::string command_line = windows_command_line(command);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessA(command.front().c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &started) == 0) {
        throw_error(GetLastError(), "cannot start " + command.front());
    }
    CloseHandle(started.hThread);
    handles_->process = started.hProcess;
    attach_to_console_of(started.hProcess, started.dwProcessId);
    handles_->input = open_console(L"CONIN$");
    handles_->output = open_console(L"CONOUT$");
}

// Kills the program if it is still running: see Handles.
ConsoleSession::~ConsoleSession() = default;

void ConsoleSession::type(std::string_view keys) {
    for (const char typed : keys) {
        const Key key = key_for(typed);
        std::array<INPUT_RECORD, 2> records{};
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
            event.bKeyDown = i == 0 ? TRUE : FALSE;
            event.wRepeatCount = 1;
            event.wVirtualKeyCode = key.virtual_key;
            event.uChar.UnicodeChar = key.character;
            event.dwControlKeyState = key.modifiers;
        }
        DWORD written = 0;
        if (WriteConsoleInputW(handles_->input, records.data(), static_cast<DWORD>(records.size()), &written) == 0) {
            throw_error(GetLastError(), "typing at the console");
        }
    }
}

std::string ConsoleSession::as_shown(std::string_view text) {
    std::string shown;
    for (const char character : text) {
        if (character == '\n') {
            while (!shown.empty() && shown.back() == ' ') {
                shown.pop_back();
            }
        }
        shown += character;
    }
    while (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    return shown;
}

std::string ConsoleSession::echo_of(std::string_view keys) {
    std::string echo;
    for (const char key : keys) {
        echo += key == '\x1a' ? std::string("^Z") : std::string(1, key);
    }
    return echo;
}

void ConsoleSession::read_screen() {
    CONSOLE_SCREEN_BUFFER_INFO screen_information{};
    if (GetConsoleScreenBufferInfo(handles_->output, &screen_information) == 0) {
        throw_error(GetLastError(), "GetConsoleScreenBufferInfo");
    }
    const COORD cursor = screen_information.dwCursorPosition;
    std::vector<wchar_t> cells(static_cast<std::size_t>(screen_information.dwSize.X));
    std::string shown;
    for (SHORT row = 0; row <= cursor.Y; ++row) {
        DWORD read = 0;
        if (ReadConsoleOutputCharacterW(handles_->output, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row},
                                        &read) == 0) {
            throw_error(GetLastError(), "ReadConsoleOutputCharacterW");
        }
        std::string line;
        for (DWORD column = 0; column < read; ++column) {
            // The dialogue is plain ASCII; anything else shows as '?'.
            const wchar_t cell = cells[column];
            line += cell < 0x80 ? static_cast<char>(cell) : '?';
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        if (row > 0) {
            shown += '\n';
        }
        shown += line;
    }
    screen_ = shown;
}

std::optional<int> ConsoleSession::exit_status() {
    if (!handles_->exit_status) {
        handles_->exit_status = exit_status_if_ended(handles_->process);
    }
    return handles_->exit_status;
}
