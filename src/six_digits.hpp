// Exact rounding to the six significant digits that the output stream
// prints by default.
//
// Both of avgdev's results have the form sqrt(radicand) / count for
// integers radicand and count. This finds the six-digit decimal nearest to
// that exact value, ties to the even one, by comparing integers only, and
// returns the double nearest to that decimal. Such a double lies within one
// part in 10^15 of the decimal, while the nearest point where printing
// would switch to another six digits is half a unit of the sixth digit
// away, at least one part in 2 x 10^6; so any C++ library prints exactly
// those six digits, on every processor.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>

#include "unsigned128.hpp"

namespace avgdev {

namespace six_digits_detail {

// 10^0 to 10^19, all that fit 64 bits; each is also exact as a double.
// Each entry is ten times the one before, and no product past the last one
// is formed, since 10^20 would not fit.
constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    constexpr std::uint64_t decimal_base = 10;
    std::array<std::uint64_t, 20> powers{};
    powers.fill(decimal_base);
    powers.front() = 1;
    std::partial_sum(powers.begin(), powers.end(), powers.begin(), std::multiplies<>());
    return powers;
}();

constexpr std::uint64_t power_of_ten(int exponent) {
    return powers_of_ten.at(static_cast<std::size_t>(exponent));
}

constexpr int significant_digits = 6;
constexpr std::uint64_t lowest_six_digits = 100'000;
constexpr std::uint64_t beyond_six_digits = 1'000'000;

// 2 x sqrt(radicand) / count x 10^scale, cut to an integer, and whether
// nothing was cut. Doubling it keeps what rounding needs: the quotient is
// odd exactly when the cut part was at least a half. floor(sqrt(m) / d)
// equals floor(floor(sqrt(m)) / d) for a whole d, and sqrt(m) / d is whole
// only when m is a perfect square whose root d divides: so one integer
// square root and one division decide both.
struct DoubledQuotient {
    std::uint64_t quotient;
    bool exact;
};

// The count and the scale come in the order of the expression, like the
// radicand and the count everywhere else.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline DoubledQuotient doubled_quotient(Unsigned128 radicand, std::uint32_t count, int scale) {
    // A positive scale multiplies the root by 10^scale, which is the
    // radicand multiplied by 10^(2 x scale); a negative one divides.
    Unsigned128 doubled_radicand = radicand * 4;
    std::uint64_t divisor = count;
    if (scale >= 0) {
        doubled_radicand = doubled_radicand * power_of_ten(scale) * power_of_ten(scale);
    } else {
        divisor *= power_of_ten(-scale);
    }
    const std::uint64_t root = integer_square_root(doubled_radicand);
    return DoubledQuotient{root / divisor, multiply(root, root) == doubled_radicand && root % divisor == 0};
}

// The scale at which the result times 10^scale has six digits before the
// point, as a double estimate of the result tells it. The estimate of a
// result a hair below a power of ten can round up to that power, and the
// scale is then one too low. It is never too high where log10 is exact at
// powers of ten, as it is in the C libraries that avgdev is tested with;
// six_digit_quotient corrects it either way.
inline int estimated_scale(Unsigned128 radicand, std::uint32_t count) {
    const double estimate = std::sqrt(radicand.approximate()) / count;
    return significant_digits - 1 - static_cast<int>(std::floor(std::log10(estimate)));
}

struct ScaledQuotient {
    int scale;
    DoubledQuotient doubled;
};

// The doubled quotient with six digits before the half, and its scale,
// found by stepping one power of ten at a time from `first_scale` while it
// has too few digits or too many. The parameters come in doubled_quotient's
// order, and the tests pass each at its place.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline ScaledQuotient six_digit_quotient(Unsigned128 radicand, std::uint32_t count, int first_scale) {
    int scale = first_scale;
    for (;;) {
        const DoubledQuotient doubled = doubled_quotient(radicand, count, scale);
        if (doubled.quotient < 2 * lowest_six_digits) {
            ++scale;
        } else if (doubled.quotient >= 2 * beyond_six_digits) {
            --scale;
        } else {
            return {scale, doubled};
        }
    }
}

} // namespace six_digits_detail

// sqrt(radicand) / count, rounded once, half to even, to six significant
// digits, as the double nearest to that decimal. Every radicand below 2^125
// with a nonzero count is in range: the results of 32-bit values lie between
// about 2^-31 and 2^32, so the scale stays between -4 and 16, and each
// doubled radicand stays near 4 x (10^6 x count)^2, far below 2^128.
inline double root_over_count_to_six_digits(Unsigned128 radicand, std::uint32_t count) {
    using six_digits_detail::beyond_six_digits;
    using six_digits_detail::lowest_six_digits;
    using six_digits_detail::power_of_ten;
    if (radicand == 0) {
        return 0.0;
    }

    const six_digits_detail::ScaledQuotient found =
        six_digits_detail::six_digit_quotient(radicand, count, six_digits_detail::estimated_scale(radicand, count));
    int scale = found.scale;
    std::uint64_t digits = found.doubled.quotient / 2;
    const bool at_least_half = found.doubled.quotient % 2 == 1;
    const bool exactly_half = at_least_half && found.doubled.exact;
    if (at_least_half && (!exactly_half || digits % 2 == 1)) {
        ++digits;
    }
    if (digits == beyond_six_digits) {
        digits = lowest_six_digits;
        --scale;
    }

    // Both operands are exact doubles, so this is the one rounding that
    // IEEE 754 division makes; x87's extended registers may land a unit in
    // the last place beside it, which prints the same.
    const auto six_digit_number = static_cast<double>(digits);
    if (scale >= 0) {
        return six_digit_number / static_cast<double>(power_of_ten(scale));
    }
    return six_digit_number * static_cast<double>(power_of_ten(-scale));
}

} // namespace avgdev
