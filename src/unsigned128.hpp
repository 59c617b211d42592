// A 128-bit unsigned integer with just the arithmetic that exact statistics
// of 32-bit values need. The standard has no such type, and the compilers'
// own (unsigned __int128) is missing on 32-bit x86 and in Visual C++, so this
// is plain standard C++ on two 64-bit halves: the same code, and the same
// results, on every platform avgdev builds for.
#pragma once

#include <compare>
#include <cstdint>

namespace avgdev {

class Unsigned128 {
  public:
    constexpr Unsigned128() = default;
    // Implicit, as between the built-in unsigned types: a 64-bit value is a
    // 128-bit one.
    constexpr Unsigned128(std::uint64_t low) : low_{low} {}
    // High word first, as the number is written.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    constexpr Unsigned128(std::uint64_t high, std::uint64_t low) : high_{high}, low_{low} {}

    [[nodiscard]] constexpr std::uint64_t high() const { return high_; }
    [[nodiscard]] constexpr std::uint64_t low() const { return low_; }

    // Like the built-in unsigned types, the arithmetic wraps modulo 2^128;
    // the callers keep their values far from that.
    constexpr Unsigned128& operator+=(Unsigned128 addend) {
        low_ += addend.low_;
        high_ += addend.high_ + (low_ < addend.low_ ? 1 : 0);
        return *this;
    }

    friend constexpr Unsigned128 operator-(Unsigned128 minuend, Unsigned128 subtrahend) {
        const std::uint64_t borrow = minuend.low_ < subtrahend.low_ ? 1 : 0;
        return {minuend.high_ - subtrahend.high_ - borrow, minuend.low_ - subtrahend.low_};
    }

    friend constexpr Unsigned128 operator*(Unsigned128 multiplicand, std::uint64_t multiplier);

    friend constexpr bool operator==(Unsigned128, Unsigned128) = default;
    friend constexpr std::strong_ordering operator<=>(Unsigned128 first, Unsigned128 second) {
        if (first.high_ != second.high_) {
            return first.high_ <=> second.high_;
        }
        return first.low_ <=> second.low_;
    }

    // Nearest or next to nearest: good for an estimate, never for a decision.
    [[nodiscard]] constexpr double approximate() const {
        constexpr double two_to_the_64 = 18446744073709551616.0;
        return static_cast<double>(high_) * two_to_the_64 + static_cast<double>(low_);
    }

  private:
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

// The full product of two 64-bit numbers, from four 32-bit by 32-bit
// products that each fit 64 bits.
constexpr Unsigned128 multiply(std::uint64_t first, std::uint64_t second) {
    constexpr unsigned half_width = 32;
    constexpr std::uint64_t low_half = 0xFFFF'FFFF;
    const std::uint64_t first_low = first & low_half;
    const std::uint64_t first_high = first >> half_width;
    const std::uint64_t second_low = second & low_half;
    const std::uint64_t second_high = second >> half_width;

    const std::uint64_t low_by_low = first_low * second_low;
    const std::uint64_t high_by_low = first_high * second_low;
    const std::uint64_t low_by_high = first_low * second_high;
    const std::uint64_t high_by_high = first_high * second_high;

    // At most (2^32 - 1) x 2 + (2^32 - 1)^2 = 2^64 - 1: no carry is lost.
    const std::uint64_t middle = (low_by_low >> half_width) + (high_by_low & low_half) + low_by_high;
    return {high_by_high + (high_by_low >> half_width) + (middle >> half_width),
            (middle << half_width) | (low_by_low & low_half)};
}

constexpr Unsigned128 operator*(Unsigned128 multiplicand, std::uint64_t multiplier) {
    const Unsigned128 low_product = multiply(multiplicand.low_, multiplier);
    return {low_product.high() + multiplicand.high_ * multiplier, low_product.low()};
}

// The largest integer whose square is at most `radicand`: one bit at a time
// from the top, each kept when the square stays within it. Every square of
// a 64-bit number fits 128 bits, so no step can overflow.
constexpr std::uint64_t integer_square_root(Unsigned128 radicand) {
    constexpr std::uint64_t top_bit = std::uint64_t{1} << 63U;
    std::uint64_t root = 0;
    for (std::uint64_t bit = top_bit; bit != 0; bit >>= 1U) {
        const std::uint64_t candidate = root | bit;
        if (multiply(candidate, candidate) <= radicand) {
            root = candidate;
        }
    }
    return root;
}

} // namespace avgdev
