// The two statistics that avgdev prints: the mean and the population
// standard deviation of the first `count` values of a list.
//
// The dialogue stops storing values at the first read that fails, so the
// list may be shorter than `count`; every position at or past its end counts
// as a value of 0. That keeps a mistyped count such as 99999999999 from
// costing gigabytes of stored zeros while printing the same results.
//
// Both are computed exactly in integers and rounded once, to the six
// significant digits that are printed (six_digits.hpp), so every printed
// digit is the exact value's, whatever the list and the processor.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "six_digits.hpp"
#include "unsigned128.hpp"

static_assert(std::is_same_v<int, std::int32_t>, "values and the count are signed 32-bit integers");

// A count of 0 or below gives NaN or negative zero, printed "nan" and "-0".
// -ffinite-math-only (part of -ffast-math) lets the compiler assume that no
// NaN occurs, and optimising GCC and clang then take std::isnan for false
// and print "-nan"; -fno-signed-zeros lets it assume no negative zero.
// Working around each assumption where it bites today would hold only until
// a compiler bites elsewhere, and the statistics are integer arithmetic that
// such flags cannot speed up, so a build that makes either assumption stops.
// GCC and clang announce finite math, GCC also the lack of signed zeros, and
// Visual C++ announces /fp:fast. clang announces none of -fno-honor-nans,
// -fno-signed-zeros and -fno-honor-infinities, so they pass unseen; built
// with -fno-honor-nans and -O2, the program prints "-nan" for a count of 0.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__ != 0) ||                          \
    defined(__NO_SIGNED_ZEROS__) || defined(_M_FP_FAST)
#error "counts 0 and below print NaN or -0: build without -ffast-math, -ffinite-math-only, -fno-signed-zeros, /fp:fast"
#endif

namespace avgdev {

// How many of the first `positions` the list really holds. Both statistics
// settle a count of zero or less before they look at the list, so the
// positions are an unsigned number.
inline std::size_t stored_positions(std::uint32_t positions, const std::vector<int>& values) {
    return std::min(static_cast<std::size_t>(positions), values.size());
}

// A count of 0 or below reads no value and divides 0.0 by the count as it
// stands, the way IEEE 754 defines it: NaN for 0, negative zero below.
inline double no_values_result(int count) {
    return 0.0 / static_cast<double>(count);
}

// 64 bits hold the sum of 2^31 values of magnitude up to 2^31.
inline std::int64_t sum_of_values(std::uint32_t positions, const std::vector<int>& values) {
    std::int64_t sum = 0;
    const std::size_t stored = stored_positions(positions, values);
    for (std::size_t i = 0; i < stored; ++i) {
        sum += values[i];
    }
    return sum;
}

// |sum|^2, below 2^124.
inline Unsigned128 square_of(std::int64_t sum) {
    const auto magnitude = static_cast<std::uint64_t>(sum < 0 ? -sum : sum);
    return multiply(magnitude, magnitude);
}

// The mean is sum / count, which is sqrt(sum^2) / count with the sign of
// the sum: the same exact rounding serves it and the deviation.
inline double average(int count, const std::vector<int>& values) {
    if (count <= 0) {
        return no_values_result(count);
    }
    const auto positions = static_cast<std::uint32_t>(count);
    const std::int64_t sum = sum_of_values(positions, values);
    const double magnitude = root_over_count_to_six_digits(square_of(sum), positions);
    return sum < 0 ? -magnitude : magnitude;
}

// Population form: the squared differences are divided by the count, not by
// the count minus one. With n the count, the deviation is
// sqrt(n x (sum of squares) - sum^2) / n, all integers under the root: the
// sum of squares is below 2^93, n times it below 2^124, and the difference
// is never negative.
inline double deviation(int count, const std::vector<int>& values) {
    if (count <= 0) {
        return std::sqrt(no_values_result(count));
    }
    const auto positions = static_cast<std::uint32_t>(count);
    std::int64_t sum = 0;
    Unsigned128 sum_of_squares;
    const std::size_t stored = stored_positions(positions, values);
    for (std::size_t i = 0; i < stored; ++i) {
        const std::int64_t value = values[i];
        sum += value;
        sum_of_squares += static_cast<std::uint64_t>(value * value);
    }
    return root_over_count_to_six_digits(sum_of_squares * positions - square_of(sum), positions);
}

} // namespace avgdev
