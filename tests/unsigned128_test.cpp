/*
 * Checks 128-bit unsigned arithmetic at the places where a carry or borrow crosses between its two
 * 64-bit words. Tables of named cases drive the full 64 by 64 bit product and the integer square
 * root, while plain tests cover the operators and the conversion to double. Expected values are
 * written as a high word and then a low word, and compared exactly. The square root table builds
 * its large radicands with the product and subtraction, so a fault in those can fail its cases
 * too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "unsigned128.hpp"

// GoogleTest prints both sides of a failed comparison with this, found by
// argument-dependent lookup in Unsigned128's namespace: in an unnamed
// namespace it would not be found.
namespace avgdev {
// NOLINTNEXTLINE(misc-use-internal-linkage)
void PrintTo(const Unsigned128& number, std::ostream* stream) {
    *stream << std::hex << "{high 0x" << number.high() << ", low 0x" << number.low() << "}" << std::dec;
}
} // namespace avgdev

namespace {

using avgdev::integer_square_root;
using avgdev::multiply;
using avgdev::Unsigned128;

constexpr std::uint64_t all_ones = std::numeric_limits<std::uint64_t>::max();
// The shifted 1 must already be 64 bits wide: shifting a 32-bit int by 32 places is undefined.
constexpr std::uint64_t two_to_the_32 = std::uint64_t{1} << 32U;
constexpr std::uint64_t two_to_the_63 = std::uint64_t{1} << 63U;

// GoogleTest puts this text into the test's name, so each case's name must be unique within its
// table and free of spaces and punctuation.
template <typename Case> std::string case_name(const testing::TestParamInfo<Case>& tested) {
    return tested.param.name;
}

struct ProductCase {
    std::string name;
    std::uint64_t first;
    std::uint64_t second;
    Unsigned128 product;
};

// Each case carries between the 32-bit partial products somewhere.
const std::vector<ProductCase> product_cases{
    {"ByZero", all_ones, 0, 0},
    {"ByOne", all_ones, 1, all_ones},
    {"HalvesCarryIntoTheHighWord", two_to_the_32, two_to_the_32, {1, 0}},
    {"JustBelowTwoToThe64", two_to_the_32 + 1, two_to_the_32 - 1, all_ones},
    {"LargestFactors", all_ones, all_ones, {all_ones - 1, 1}},
    {"MixedBits", 0x1234'5678'9ABC'DEF0, 0xFEDC'BA98'7654'3210, {0x121F'A00A'D77D'7422, 0x236D'88FE'5618'CF00}},
};

// A failure names the case rather than dumping its bytes.
void PrintTo(const ProductCase& tested, std::ostream* out) {
    *out << tested.name;
}

class FullProduct : public testing::TestWithParam<ProductCase> {};

TEST_P(FullProduct, HoldsEveryBitOfTheProduct) {
    const ProductCase& tested = GetParam();
    // Both orders are tried, so a carry lost from only one of the two cross products still shows.
    // The largest factors give (2^64 - 1)^2 = (2^64 - 2) x 2^64 + 1, hence high all_ones - 1 and
    // low 1.
    EXPECT_EQ(multiply(tested.first, tested.second), tested.product);
    EXPECT_EQ(multiply(tested.second, tested.first), tested.product);
}

INSTANTIATE_TEST_SUITE_P(Factors, FullProduct, testing::ValuesIn(product_cases), case_name<ProductCase>);

TEST(Unsigned128Arithmetic, AdditionCarriesIntoTheHighWord) {
    Unsigned128 sum = all_ones;
    sum += 1;
    EXPECT_EQ(sum, Unsigned128(1, 0));
    Unsigned128 total(2, all_ones);
    // The low words sum to 2^64 + 1, which leaves 1 and carries 1, so the high word is 2 + 3 + 1 =
    // 6.
    total += Unsigned128(3, 2);
    EXPECT_EQ(total, Unsigned128(6, 1));
}

TEST(Unsigned128Arithmetic, SubtractionBorrowsFromTheHighWord) {
    EXPECT_EQ(Unsigned128(1, 0) - 1, Unsigned128(0, all_ones));
    EXPECT_EQ(Unsigned128(6, 1) - Unsigned128(3, 2), Unsigned128(2, all_ones));
}

TEST(Unsigned128Arithmetic, MultiplicationByA64BitNumberKeepsBothWords) {
    // 2^63 x 4 is 2 x 2^64: the low word empties and the high word becomes 5 x 4 + 2 = 22.
    EXPECT_EQ(Unsigned128(5, two_to_the_63) * 4, Unsigned128(22, 0));
    EXPECT_EQ(Unsigned128(0, all_ones) * all_ones, Unsigned128(all_ones - 1, 1));
    EXPECT_EQ(Unsigned128(3, 7) * 0, Unsigned128(0));
}

TEST(Unsigned128Arithmetic, OrdersByTheHighWordThenTheLow) {
    EXPECT_LT(Unsigned128(0, all_ones), Unsigned128(1, 0));
    EXPECT_GT(Unsigned128(2, 0), Unsigned128(1, all_ones));
    EXPECT_LT(Unsigned128(1, 1), Unsigned128(1, 2));
    // Equal numbers are ordered as equal: neither is above or below.
    EXPECT_LE(Unsigned128(1, 2), Unsigned128(1, 2));
    EXPECT_GE(Unsigned128(1, 2), Unsigned128(1, 2));
}

TEST(Unsigned128Arithmetic, ApproximationCountsTheHighWord) {
    // 2^64 is a power of two, which a double holds exactly, so plain equality is enough here.
    EXPECT_EQ(Unsigned128(1, 0).approximate(), 18446744073709551616.0);
    EXPECT_EQ(Unsigned128(0, 12345).approximate(), 12345.0);
}

struct SquareRootCase {
    std::string name;
    Unsigned128 radicand;
    std::uint64_t root;
};

// Argument-dependent lookup finds this one inside the unnamed namespace, because SquareRootCase is
// declared there too.
void PrintTo(const SquareRootCase& tested, std::ostream* out) {
    *out << tested.name;
}

// Perfect squares and their neighbours, where a root that is one off
// shows.
const std::vector<SquareRootCase> square_root_cases{
    {"Zero", 0, 0},
    {"One", 1, 1},
    {"BelowFour", 3, 1},
    {"Four", 4, 2},
    {"TenToThe30", multiply(1'000'000'000'000'000, 1'000'000'000'000'000), 1'000'000'000'000'000},
    {"BelowTenToThe30", multiply(1'000'000'000'000'000, 1'000'000'000'000'000) - 1, 999'999'999'999'999},
    {"LargestPerfectSquare", multiply(all_ones, all_ones), all_ones},
    {"BelowTheLargestPerfectSquare", multiply(all_ones, all_ones) - 1, all_ones - 1},
    {"Largest", {all_ones, all_ones}, all_ones},
};

class IntegerSquareRoot : public testing::TestWithParam<SquareRootCase> {};

TEST_P(IntegerSquareRoot, IsTheLargestIntegerWhoseSquareFits) {
    const SquareRootCase& tested = GetParam();
    // The root is rounded down: 3 gives 1, and 2^128 - 1 gives 2^64 - 1, since the square of 2^64
    // would already need a 129th bit.
    EXPECT_EQ(integer_square_root(tested.radicand), tested.root);
}

INSTANTIATE_TEST_SUITE_P(Radicands, IntegerSquareRoot, testing::ValuesIn(square_root_cases), case_name<SquareRootCase>);

} // namespace
