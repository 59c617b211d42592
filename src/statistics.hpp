// The two statistics that avgdev prints: the mean and the population
// standard deviation of the first `count` values of a list.
//
// The dialogue stops storing values at the first read that fails, so the
// list may be shorter than `count`; every position at or past its end counts
// as a value of 0. That keeps a mistyped count such as 99999999999 from
// costing gigabytes of stored zeros while printing the same results.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<int, std::int32_t>, "values and the count are signed 32-bit integers");

// Fast-math lets the compiler reassociate (sum - new_sum) + term to 0 and
// drop the compensated sums' correction without a word.
#if defined(__FAST_MATH__) || defined(_M_FP_FAST)
#error "avgdev's deviation needs IEEE 754 arithmetic as written: build without -ffast-math or /fp:fast"
#endif

// How many of the first `count` positions the list really holds; none for a
// count of zero or less.
inline std::size_t stored_positions(int count, const std::vector<int>& values) {
    if (count <= 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(count), values.size());
}

// A count of 0 gives NaN and a negative count gives negative zero: 0.0 is
// divided by the count as it stands, the way IEEE 754 defines it.
inline double average(int count, const std::vector<int>& values) {
    // 64 bits hold the sum of 2^31 values of 2^31 each, so it never wraps.
    std::int64_t sum = 0;
    const std::size_t stored = stored_positions(count, values);
    for (std::size_t i = 0; i < stored; ++i) {
        sum += values[i];
    }
    return static_cast<double>(sum) / static_cast<double>(count);
}

// Neumaier's variant of Kahan summation: `compensation` gathers what each
// addition to `sum` rounded away, so `sum + compensation` lies within about
// two roundings of the exact sum; what still grows with the count is of the
// order of count x 2^-106 of the terms, far below a double's precision for
// any count avgdev reads. A plain double sum loses up to one rounding a
// term, and over a few hundred squared differences near 1.8e19 that already
// reaches the printed digits. Subtracting the larger operand first makes
// the rounded-away part of the smaller one come out exactly.
inline void add_compensated(double term, double& sum, double& compensation) {
    const double new_sum = sum + term;
    if (std::abs(sum) >= std::abs(term)) {
        compensation += (sum - new_sum) + term;
    } else {
        compensation += (term - new_sum) + sum;
    }
    sum = new_sum;
}

// Population form: the squared differences are divided by the count, not by
// the count minus one.
//
// With many values near the 32-bit limits the mean cannot be held exactly:
// the sum passes 2^53 and rounds, every difference from the mean is off by
// the same small amount, and millions of squared differences add that up
// into a visible error (4194305 copies of 2147483647 would not give 0). The
// sum of (x - m)^2 less (the sum of (x - m))^2 / n is the same for every m,
// so summing the differences too and subtracting that correction cancels
// the mean's rounding.
inline double deviation(int count, const std::vector<int>& values) {
    const double mean = average(count, values);
    const std::size_t stored = stored_positions(count, values);
    double sum_of_differences = 0.0;
    double differences_compensation = 0.0;
    double sum_of_squares = 0.0;
    double squares_compensation = 0.0;
    for (std::size_t i = 0; i < stored; ++i) {
        const double difference = static_cast<double>(values[i]) - mean;
        add_compensated(difference, sum_of_differences, differences_compensation);
        add_compensated(difference * difference, sum_of_squares, squares_compensation);
    }
    // Each missing position is a 0, whose difference is -mean; adding them at
    // once keeps the work bounded by what was stored.
    const auto missing = static_cast<double>(count > 0 ? static_cast<std::size_t>(count) - stored : 0);
    add_compensated(-missing * mean, sum_of_differences, differences_compensation);
    add_compensated(missing * mean * mean, sum_of_squares, squares_compensation);
    sum_of_differences += differences_compensation;
    sum_of_squares += squares_compensation;

    // The true sum of squares is never below the correction, but rounding
    // can leave it a hair under when the values are all equal, and the square
    // root of that would be NaN. std::max keeps its first argument when the
    // two are unordered, so the NaN of a count of 0 still passes through.
    const double correction = sum_of_differences * sum_of_differences / static_cast<double>(count);
    const double corrected_sum_of_squares = std::max(sum_of_squares - correction, 0.0);
    return std::sqrt(corrected_sum_of_squares / static_cast<double>(count));
}
