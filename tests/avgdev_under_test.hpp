// What every test of the built program shares: the command that starts the
// avgdev under test, and the texts of its dialogue as it writes them, with
// "\n" for each line end; each test turns them into what its pipe or
// console shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words that start the avgdev under test. A Linux build for another
// processor starts only through the emulator that runs these tests.
inline std::vector<std::string> avgdev_command(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> words;
#ifdef AVGDEV_PROGRAM_EMULATOR
    words.emplace_back(AVGDEV_PROGRAM_EMULATOR);
#endif
    words.emplace_back(AVGDEV_PROGRAM_UNDER_TEST);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

namespace dialogue_text {

inline const std::string count_prompt = "Number of integers going to be inputed: ";
inline const std::string hint_line = "\nElements seperated by a space. eg 1 2 3 4 \n";
inline const std::string closing_prompt = "Enter any character then press <enter> to quit \n";

inline std::string result_lines(std::string_view average, std::string_view deviation) {
    return "average: " + std::string(average) + "\ndeviation: " + std::string(deviation) + "\n";
}

} // namespace dialogue_text
