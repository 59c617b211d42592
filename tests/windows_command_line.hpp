// The command line that starts a Windows program with `words`, built so
// that the program's C runtime splits it into the same words again.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Every word quoted, with quotes and the backslashes before them escaped.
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
