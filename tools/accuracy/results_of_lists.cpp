// Reads lists and writes avgdev's two results for each, as avgdev prints
// them, for tools/accuracy/check to compare with exact arithmetic. A list is one
// line: the count, the number of runs, then each run as a number of copies
// and the value, so that a list of millions of equal values stays short.
// The count may exceed the values given; the rest count as 0, as in avgdev.
#include <cstddef>
#include <iostream>
#include <vector>

#include "statistics.hpp"

int main() {
    int count = 0;
    int runs = 0;
    while (std::cin >> count >> runs) {
        std::vector<int> values;
        for (int run = 0; run < runs; ++run) {
            std::size_t copies = 0;
            int value = 0;
            std::cin >> copies >> value;
            values.insert(values.end(), copies, value);
        }
        std::cout << avgdev::average(count, values) << ' ' << avgdev::deviation(count, values) << '\n';
    }
}
