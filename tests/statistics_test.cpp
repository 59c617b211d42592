#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "statistics.hpp"

namespace {

using avgdev::average;
using avgdev::deviation;

constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();

// The expected texts are the exact results rounded once, half to even, to
// six significant digits, worked out apart from this code with rational
// arithmetic and integer square roots (the method of tools/accuracy/check).
//
// Long lists are given as runs of copies of a value, such as 58 copies of
// one value and then 9757 of another, and made only in the test that uses
// them: GoogleTest copies every case several times while it names them.
struct Run {
    int copies;
    int value;
};

struct StatisticsCase {
    std::string name;
    int count;
    std::vector<int> values;
    std::string average;
    std::string deviation;
    // Rows without later runs leave it out; GCC's -Wmissing-field-initializers
    // would warn of each such row but for this initializer.
    std::vector<Run> then_runs{}; // NOLINT(readability-redundant-member-init)
};

std::vector<int> list_of(const StatisticsCase& tested) {
    std::vector<int> values = tested.values;
    for (const auto& [copies, value] : tested.then_runs) {
        values.insert(values.end(), static_cast<std::size_t>(copies), value);
    }
    return values;
}

// As avgdev prints a result: the stream's default six significant digits.
std::string printed(double result) {
    std::ostringstream text;
    text << result;
    return text.str();
}

std::string case_name(const testing::TestParamInfo<StatisticsCase>& tested) {
    return tested.param.name;
}

// A failure names the case rather than dumping its bytes.
void PrintTo(const StatisticsCase& tested, std::ostream* out) {
    *out << tested.name;
}

const std::vector<StatisticsCase> statistics_cases{
    {"OneToFour", 4, {1, 2, 3, 4}, "2.5", "1.11803"},
    {"WholeResults", 8, {2, 4, 4, 4, 5, 5, 7, 9}, "5", "2"},
    {"Negatives", 2, {-5, -10}, "-7.5", "2.5"},
    {"MixedSigns", 3, {-1, 0, 2}, "0.333333", "1.24722"},
    {"OneValue", 1, {-42}, "-42", "0"},
    {"AllEqual", 3, {5, 5, 5}, "5", "0"},
    {"SumBeyond32Bits", 2, {int_max, 1}, "1.07374e+09", "1.07374e+09"},
    {"SumBelow32Bits", 3, {int_min, int_min, int_min}, "-2.14748e+09", "0"},
    {"ExtremesCancel", 2, {int_min, int_max}, "-0.5", "2.14748e+09"},
    {"OnlyTheFirstCountValues", 2, {1, 3, 1000}, "2", "1"},
    {"MissingValuesCountAsZero", 3, {1, 0}, "0.333333", "0.471405"},
    {"EmptyListCountsAsZeros", 4, {}, "0", "0"},
    {"HugeCountOneStoredValue", int_max, {int_max}, "1", "46340.9"},
    // Results far below 1: 1 / 2147483647 and sqrt(2147483646) / 2147483647.
    {"HugeCountStoredOne", int_max, {1}, "4.65661e-10", "2.15792e-05"},
    // Rounding carries into the next power of ten: 999999.5 is a tie, and
    // its even neighbour is 1000000.
    {"TieRoundsUpToOneMillion", 2, {999'999, 1'000'000}, "1e+06", "0.5"},
    {"OneMillion", 1, {1'000'000}, "1e+06", "0"},
    // Results exactly halfway between two six-digit numbers go to the even
    // one, up or down.
    {"MeanTieRoundsDownToEven", 1, {1'234'565}, "1.23456e+06", "0"},
    {"MeanTieRoundsUpToEven", 1, {1'234'575}, "1.23458e+06", "0"},
    {"MeanTieBelowTheUnitsDigit", 200, {1'433'245}, "7166.22", "101092"},
    {"DeviationTieRoundsDownToEven", 2, {1, 2'469'131}, "1.23457e+06", "1.23456e+06"},
    {"DeviationTieRoundsUpToEven", 2, {0, 2'469'150}, "1.23458e+06", "1.23458e+06"},
    // The deviation, sqrt(9 x 10^18 - 18) / 3, lies a hair below 10^9 and its
    // double estimate rounds up to 10^9, so the first scale tried is one too
    // low; its six digits, 999999.999..., then round up to 1000000.
    {"DeviationAHairBelowABillion", 3, {1'243'694'211, 0, -1'205'697'294}, "1.26656e+07", "1e+09"},
    // Both results are exactly 219178500, and both lines print it alike.
    {"BothResultsTheSameTie", 6, {0, 0, 0, 438'357'000, 438'357'000, 438'357'000}, "2.19178e+08", "2.19178e+08"},
    // Sums past 2^53, where a double no longer holds them: the exact means,
    // 2147465000 + 1 / 4194343 and 2147475000 - 1 / 4194343, lie a hair
    // above and below a boundary between two six-digit numbers.
    {"SumPastTwoToThe53AHairAboveABoundary",
     4'194'343,
     {},
     "2.14747e+09",
     "0.000488279",
     {{4'194'342, 2'147'465'000}, {1, 2'147'465'001}}},
    {"SumPastTwoToThe53AHairBelowABoundary",
     4'194'343,
     {},
     "2.14747e+09",
     "0.000488279",
     {{4'194'342, 2'147'475'000}, {1, 2'147'474'999}}},
    {"IdenticalValuesPastTwoToThe53", 4'194'305, {}, "2.14748e+09", "0", {{4'194'305, int_max}}},
    {"NearConstantNearTheTop", 9'815, {}, "2.14748e+09", "0.0766446", {{58, int_max - 1}, {9'757, int_max}}},
    // Both limits in one list: the exact deviation, 1018264999.99999637, lies
    // just below the boundary at 1018265000.
    {"BothLimitsNearARoundingBoundary",
     186,
     {},
     "-1.8834e+09",
     "1.01826e+09",
     {{11, int_max}, {173, int_min}, {1, -1'969'769'085}, {1, -449'569'745}}},
};

class Statistics : public testing::TestWithParam<StatisticsCase> {};

TEST_P(Statistics, AverageIsTheExactMeanInSixDigits) {
    const StatisticsCase& tested = GetParam();
    EXPECT_EQ(printed(average(tested.count, list_of(tested))), tested.average);
}

TEST_P(Statistics, DeviationIsTheExactPopulationDeviationInSixDigits) {
    const StatisticsCase& tested = GetParam();
    EXPECT_EQ(printed(deviation(tested.count, list_of(tested))), tested.deviation);
}

INSTANTIATE_TEST_SUITE_P(Values, Statistics, testing::ValuesIn(statistics_cases), case_name);

// Both results divide by the count as it stands, so a count of zero or less
// gives IEEE 754's answers rather than an error.
TEST(StatisticsWithoutValues, CountZeroGivesNotANumber) {
    EXPECT_TRUE(std::isnan(average(0, {})));
    EXPECT_TRUE(std::isnan(deviation(0, {})));
}

TEST(StatisticsWithoutValues, NegativeCountGivesNegativeZero) {
    for (const std::vector<int>& values : {std::vector<int>{}, std::vector<int>{7, 8, 9}}) {
        const double mean = average(-3, values);
        const double spread = deviation(-3, values);
        EXPECT_EQ(mean, 0.0);
        EXPECT_TRUE(std::signbit(mean));
        EXPECT_EQ(spread, 0.0);
        EXPECT_TRUE(std::signbit(spread));
    }
}

} // namespace
