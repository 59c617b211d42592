#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "statistics.hpp"

namespace {

constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();

struct StatisticsCase {
    std::string name;
    int count;
    std::vector<int> values;
    double average;
    double deviation;
};

// Long lists of a few distinct values, such as 58 copies of one value and
// then 9757 of another.
std::vector<int> runs_of(std::initializer_list<std::pair<int, int>> copies_and_values) {
    std::vector<int> values;
    for (const auto& [copies, value] : copies_and_values) {
        values.insert(values.end(), static_cast<std::size_t>(copies), value);
    }
    return values;
}

std::string case_name(const testing::TestParamInfo<StatisticsCase>& tested) {
    return tested.param.name;
}

const std::vector<StatisticsCase> statistics_cases{
    {"OneToFour", 4, {1, 2, 3, 4}, 2.5, std::sqrt(1.25)},
    {"WholeResults", 8, {2, 4, 4, 4, 5, 5, 7, 9}, 5.0, 2.0},
    {"Negatives", 2, {-5, -10}, -7.5, 2.5},
    {"MixedSigns", 3, {-1, 0, 2}, 1.0 / 3.0, std::sqrt(14.0 / 9.0)},
    {"OneValue", 1, {-42}, -42.0, 0.0},
    {"AllEqual", 3, {5, 5, 5}, 5.0, 0.0},
    {"SumBeyond32Bits", 2, {int_max, 1}, 1073741824.0, 1073741823.0},
    {"SumBelow32Bits", 3, {int_min, int_min, int_min}, int_min, 0.0},
    {"ExtremesCancel", 2, {int_min, int_max}, -0.5, 2147483647.5},
    {"OnlyTheFirstCountValues", 2, {1, 3, 1000}, 2.0, 1.0},
    {"MissingValuesCountAsZero", 3, {1, 0}, 1.0 / 3.0, std::sqrt(2.0 / 9.0)},
    {"EmptyListCountsAsZeros", 4, {}, 0.0, 0.0},
    {"HugeCountOneStoredValue", int_max, {int_max}, 1.0, std::sqrt(2147483646.0)},
    // Sums past 2^53, where the mean itself rounds: identical values still
    // give 0, and a near-constant list keeps its last printed digit
    // (0.0766446, the deviation of a 58 : 9757 split one apart).
    {"IdenticalValuesPastExactMean", 4'194'305, runs_of({{4'194'305, int_max}}), int_max, 0.0},
    {"NearConstantPastExactMean", 9'815, runs_of({{58, int_max - 1}, {9'757, int_max}}), int_max - 58.0 / 9'815.0,
     std::sqrt(58.0 * 9'757.0) / 9'815.0},
    // Both limits in one list: differences reach 4.3e9 and their squares
    // 1.8e19, and a plain sum of those rounds 56 ulp away from the exact
    // 1018264999.99999637, enough to print 1.01827e+09 for 1.01826e+09.
    {"BothLimitsNearARoundingBoundary", 186,
     runs_of({{11, int_max}, {173, int_min}, {1, -1'969'769'085}, {1, -449'569'745}}), -350'311'689'817.0 / 186.0,
     1'018'264'999.999'996'37},
};

class Statistics : public testing::TestWithParam<StatisticsCase> {};

TEST_P(Statistics, AverageIsTheMeanOfTheFirstCountValues) {
    const StatisticsCase& tested = GetParam();
    EXPECT_DOUBLE_EQ(average(tested.count, tested.values), tested.average);
}

// Enough digits to tell any two doubles apart.
constexpr int all_digits = std::numeric_limits<double>::max_digits10;

// How many doubles lie between two finite doubles of the same sign, the
// measure of a result's rounding error.
std::int64_t ulps_apart(double first, double second) {
    return std::abs(std::bit_cast<std::int64_t>(first) - std::bit_cast<std::int64_t>(second));
}

// Within two ulp of the exact deviation, for any list: only a result that
// close to a rounding boundary can print a different sixth digit.
TEST_P(Statistics, DeviationIsThePopulationStandardDeviation) {
    const StatisticsCase& tested = GetParam();
    const double computed = deviation(tested.count, tested.values);
    EXPECT_LE(ulps_apart(computed, tested.deviation), 2)
        << std::setprecision(all_digits) << computed << " for " << tested.deviation;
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
