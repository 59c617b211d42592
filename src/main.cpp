// avgdev: asks how many integers will follow, reads them, and prints their
// mean and population standard deviation.
//
// Bad input never stops the dialogue: a read that fails leaves standard input
// failed, every later read returns at once, and the values still missing
// count as 0. The program then runs to its end without waiting.
//
// Output that cannot be written does not stop it either, but it is not
// success: once the dialogue has ended, the program says on standard error
// why the results were lost and exits with status 1.
//
// A list too long for memory does stop it: the program says so on standard
// error and exits with status 1, without results.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "statistics.hpp"

namespace {

// Every write is flushed at once and checked there, because errno tells why
// it failed only until the next call into the library. `write_error` keeps
// the errno of the first write that failed, or stays 0; once standard output
// has failed it stays failed and writes nothing more, so no later failure
// can replace the first reason. The reads' own flush of the output they are
// tied to then finds nothing left to write.
void note_write_failure(int& write_error) {
    if (std::cout.fail() && write_error == 0) {
        write_error = errno;
    }
}

void write_text(std::string_view text, int& write_error) {
    std::cout << text << std::flush;
    note_write_failure(write_error);
}

// The stream writes a NaN as "nan" or "-nan" depending on the platform and on
// the NaN's sign bit, which means nothing here; one spelling everywhere.
void write_result(std::string_view label, double result, int& write_error) {
    std::cout << label;
    if (std::isnan(result)) {
        std::cout << "nan";
    } else {
        std::cout << result;
    }
    std::cout << std::endl;
    note_write_failure(write_error);
}

// Reads up to `count` values into `values`. The read that fails still
// stores what the stream left in its value (0, or the nearest limit for a
// number out of range); no later read could deliver anything, so the loop
// ends there and the statistics count the positions never stored as 0.
// Nothing is reserved from `count`: it is whatever the user typed.
//
// False when memory ran out for the next value; `values` then holds every
// value stored before it. Results over a list cut short would be wrong, so
// the caller prints none.
bool read_values(int count, std::vector<int>& values) {
    for (int i = 0; i < count; ++i) {
        int value = 0;
        std::cin >> value;
        try {
            values.push_back(value);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (std::cin.fail()) {
            break;
        }
    }
    return true;
}

// A script running `avgdev < data > results` must not be told that all went
// well when the results reached nobody (a full disk, a closed output).
// Every write was flushed and checked as it was made, so nothing is pending
// here; when standard output has failed, says why on standard error and
// returns true.
bool report_lost_output(int write_error) {
    if (!std::cout.fail()) {
        return false;
    }
    std::cerr << "avgdev: cannot write the results";
    if (write_error != 0) {
        std::cerr << ": " << std::generic_category().message(write_error);
    }
    std::cerr << std::endl;
    return true;
}

// How far the list got tells the user how much memory the input needs.
void report_out_of_memory(std::size_t values_stored) {
    std::cerr << "avgdev: not enough memory for more than " << values_stored << " values" << std::endl;
}

} // namespace

int main() {
    int count = 0;
    int write_error = 0;

    write_text("Number of integers going to be inputed: ", write_error);
    std::cin >> count;
    write_text("\nElements seperated by a space. eg 1 2 3 4 \n", write_error);

    std::vector<int> values;
    if (!read_values(count, values)) {
        report_out_of_memory(values.size());
        // The status is 1 either way; output lost before this still deserves
        // its own line.
        report_lost_output(write_error);
        return EXIT_FAILURE;
    }

    write_result("average: ", avgdev::average(count, values), write_error);
    write_result("deviation: ", avgdev::deviation(count, values), write_error);

    write_text("Enter any character then press <enter> to quit \n", write_error);
    char closing_character = 0;
    std::cin >> closing_character;

    return report_lost_output(write_error) ? EXIT_FAILURE : EXIT_SUCCESS;
}
