// avgdev: asks how many integers will follow, reads them, and prints their
// mean and population standard deviation.
//
// Bad input never stops the dialogue: a read that fails leaves standard input
// failed, every later read returns at once, and the values still missing
// count as 0. The program then runs to its end without waiting.
#include <cmath>
#include <iostream>
#include <vector>

#include "statistics.hpp"

namespace {

// Reads up to `count` values. The read that fails still stores what the
// stream left in its value (0, or the nearest limit for a number out of
// range); no later read could deliver anything, so the loop ends there and
// the statistics count the positions never stored as 0. Nothing is reserved
// from `count`: it is whatever the user typed.
std::vector<int> read_values(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        std::cin >> value;
        values.push_back(value);
        if (std::cin.fail()) {
            break;
        }
    }
    return values;
}

// The stream writes a NaN as "nan" or "-nan" depending on the platform and on
// the NaN's sign bit, which means nothing here; one spelling everywhere.
void write_result(const char* label, double result) {
    std::cout << label;
    if (std::isnan(result)) {
        std::cout << "nan";
    } else {
        std::cout << result;
    }
    std::cout << std::endl;
}

} // namespace

int main() {
    int count = 0;

    std::cout << "Number of integers going to be inputed: ";
    std::cin >> count;
    std::cout << "\nElements seperated by a space. eg 1 2 3 4 \n";

    const std::vector<int> values = read_values(count);

    write_result("average: ", average(count, values));
    write_result("deviation: ", deviation(count, values));

    std::cout << "Enter any character then press <enter> to quit \n";
    char closing_character = 0;
    std::cin >> closing_character;
    return 0;
}
