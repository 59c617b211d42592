// The two steps that find where a result's six digits begin, each on its
// own: the double estimate of the scale, and the integers' correction of a
// first guess. statistics_test.cpp tests whole results; these also reach a
// first guess that is too high, which no list of values gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "six_digits.hpp"
#include "unsigned128.hpp"

namespace {

using avgdev::Unsigned128;
using avgdev::six_digits_detail::estimated_scale;
using avgdev::six_digits_detail::ScaledQuotient;
using avgdev::six_digits_detail::six_digit_quotient;

template <typename Case> std::string case_name(const testing::TestParamInfo<Case>& tested) {
    return tested.param.name;
}

// sqrt(9 x 10^18 - 18) / 3, the deviation of 1243694211, 0 and -1205697294,
// lies a hair below 10^9, and its double estimate rounds up to 10^9.
const Unsigned128 a_hair_below_three_billion_squared{9'000'000'000'000'000'000U - 18U};

struct EstimateCase {
    std::string name;
    Unsigned128 radicand;
    std::uint32_t count;
    int scale;
};

// A failure names the case rather than dumping its bytes.
void PrintTo(const EstimateCase& tested, std::ostream* out) {
    *out << tested.name;
}

const std::vector<EstimateCase> estimate_cases{
    {"RootOfTwo", 2, 1, 5},
    {"DividedByTheCount", 1, 4, 6},
    {"ABillion", 4'000'000'000'000'000'000U, 2, -4},
    {"SmallestResult", 1, 2'147'483'647, 15},
    // One too low: the correction steps up from it.
    {"AHairBelowABillion", a_hair_below_three_billion_squared, 3, -4},
};

class EstimatedScale : public testing::TestWithParam<EstimateCase> {};

TEST_P(EstimatedScale, PutsSixDigitsBeforeThePointOfTheEstimate) {
    const EstimateCase& tested = GetParam();
    EXPECT_EQ(estimated_scale(tested.radicand, tested.count), tested.scale);
}

INSTANTIATE_TEST_SUITE_P(Results, EstimatedScale, testing::ValuesIn(estimate_cases), case_name<EstimateCase>);

struct QuotientCase {
    std::string name;
    Unsigned128 radicand;
    std::uint32_t count;
    int scale;
    std::uint64_t doubled_quotient;
    bool exact;
};

void PrintTo(const QuotientCase& tested, std::ostream* out) {
    *out << tested.name;
}

const std::vector<QuotientCase> quotient_cases{
    {"RootOfTwo", 2, 1, 5, 282'842, false},
    // 2 x 100000 and 2 x 1000000 are the bounds of six digits.
    {"TenOnTheLowerBound", 100, 1, 4, 200'000, true},
    {"AQuarter", 1, 4, 6, 500'000, true},
    {"ABillion", 4'000'000'000'000'000'000U, 2, -4, 200'000, true},
    {"AHairBelowABillion", a_hair_below_three_billion_squared, 3, -3, 1'999'999, false},
};

class SixDigitQuotient : public testing::TestWithParam<QuotientCase> {};

// Whatever the first guess, within three powers of ten either way.
TEST_P(SixDigitQuotient, IsFoundFromAGuessTooLowOrTooHigh) {
    const QuotientCase& tested = GetParam();
    for (int guess = tested.scale - 3; guess <= tested.scale + 3; ++guess) {
        SCOPED_TRACE("first guess " + std::to_string(guess));
        const ScaledQuotient found = six_digit_quotient(tested.radicand, tested.count, guess);
        EXPECT_EQ(found.scale, tested.scale);
        EXPECT_EQ(found.doubled.quotient, tested.doubled_quotient);
        EXPECT_EQ(found.doubled.exact, tested.exact);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, SixDigitQuotient, testing::ValuesIn(quotient_cases), case_name<QuotientCase>);

} // namespace
