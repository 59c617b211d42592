// Reads lists, one a line as a count and then the values, and writes the
// deviation of each in hexadecimal floating point, every bit of it, for
// bench/accuracy to compare with the exact value.
#include <cstddef>
#include <iostream>
#include <vector>

#include "statistics.hpp"

int main() {
    int count = 0;
    while (std::cin >> count) {
        std::vector<int> values(static_cast<std::size_t>(count));
        for (int& value : values) {
            std::cin >> value;
        }
        std::cout << std::hexfloat << deviation(count, values) << '\n';
    }
}
